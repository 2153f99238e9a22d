#include "registry/records.h"

#include <algorithm>
#include <cctype>

#include "platform/text/text_helpers.h"

namespace ky {

namespace {

void PutText(std::string& out, std::string_view text, size_t capacity) {
  const size_t length = std::min(text.size(), capacity);
  out.push_back(static_cast<char>(length));
  out.append(text.substr(0, length));
  out.append(capacity - length, '\0');
}

std::string GetText(std::string_view field, size_t capacity) {
  const size_t length = std::min<size_t>(static_cast<uint8_t>(field[0]), capacity);
  return std::string(field.substr(1, length));
}

}  // namespace

std::string EncodePlayerNames(const PlayerNameRecord& record) {
  std::string out;
  out.reserve(kPlayerNameRecordSize);
  for (const std::string& name : record.Names) PutText(out, name, kNameCapacity);
  return out;
}

std::string EncodePlayerOptions(const PlayerOptionRecord& record) {
  std::string out;
  out.reserve(kPlayerOptionRecordSize);
  for (const PlayerOptionEntry& entry : record.Entries) {
    out.push_back(static_cast<char>(entry.ComputerPlay));
    out.push_back(static_cast<char>(entry.MissedTurns));
    out.push_back(static_cast<char>(entry.Reserved));
    PutText(out, entry.Alias, kAliasCapacity);
  }
  return out;
}

std::optional<PlayerNameRecord> DecodePlayerNames(std::string_view bytes) {
  if (bytes.size() != kPlayerNameRecordSize) return std::nullopt;
  PlayerNameRecord record;
  for (int m = 0; m < kEmpireCount; ++m) {
    record.Names[m] = GetText(bytes.substr(m * (kNameCapacity + 1), kNameCapacity + 1), kNameCapacity);
  }
  return record;
}

std::optional<PlayerOptionRecord> DecodePlayerOptions(std::string_view bytes) {
  if (bytes.size() != kPlayerOptionRecordSize) return std::nullopt;
  PlayerOptionRecord record;
  for (int m = 0; m < kEmpireCount; ++m) {
    const std::string_view field = bytes.substr(m * kPlayerOptionEntrySize, kPlayerOptionEntrySize);
    PlayerOptionEntry& entry = record.Entries[m];
    entry.ComputerPlay = static_cast<uint8_t>(field[0]);
    entry.MissedTurns = static_cast<uint8_t>(field[1]);
    entry.Reserved = static_cast<uint8_t>(field[2]);
    entry.Alias = GetText(field.substr(3), kAliasCapacity);
  }
  return record;
}

void ResetPlayerNames(PlayerNameRecord& record) { record.Names.fill(std::string(kNoPlayerYet)); }

void ResetPlayerOptions(PlayerOptionRecord& record) {
  record.Entries.fill(PlayerOptionEntry{0, 0, 0, std::string(kNoAliasYet)});
}

PlayerNameRecord DefaultPlayerNames() {
  PlayerNameRecord record;
  ResetPlayerNames(record);
  return record;
}

PlayerOptionRecord DefaultPlayerOptions() {
  PlayerOptionRecord record;
  ResetPlayerOptions(record);
  return record;
}

bool IsReservedName(std::string_view caller_name) {
  const std::string name = TrimmedRight(caller_name.substr(0, kNameCapacity));
  const auto same_letters = [&name](std::string_view entry) {
    return std::equal(name.begin(), name.end(), entry.begin(), entry.end(), [](char a, char b) {
      return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
  };
  return same_letters(kNoPlayerYet) || same_letters(kComputerOperated) || same_letters(kNotInUse);
}

int16_t FindEmpire(const PlayerNameRecord& record, std::string_view caller_name) {
  if (IsReservedName(caller_name)) return kNoEmpire;
  const std::string_view name = caller_name.substr(0, kNameCapacity);
  for (int m = 0; m < kEmpireCount; ++m) {
    if (record.Names[m] == name) return static_cast<int16_t>(m + 1);
  }
  return kNoEmpire;
}

std::string DisplayName(std::string_view name_entry, std::string_view alias, bool alias_off) {
  if (alias_off || alias == kNoAliasYet) return std::string(name_entry);
  return std::string(alias);
}

}  // namespace ky
