#pragma once
// The two registry records of a game and their byte layouts. Texts are
// length-prefixed: one length byte, then up to the capacity of CP437
// characters; bytes after the text are not significant. A length byte above
// the capacity is read as the capacity.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ky {

inline constexpr int kGameCount = 5;
inline constexpr int kEmpireCount = 11;
inline constexpr int16_t kNoEmpire = 12;  // "not a player in this game"
inline constexpr size_t kNameCapacity = 30;
inline constexpr size_t kAliasCapacity = 30;

inline constexpr std::string_view kNoPlayerYet = "NO PLAYER YET";
inline constexpr std::string_view kComputerOperated = "COMPUTER OPERATED";
inline constexpr std::string_view kNotInUse = "NOT IN USE";
inline constexpr std::string_view kNoAliasYet = "NO ALIAS YET";

// "PUSERn.DAT", exactly 341 bytes:
//   offset 31 * (m - 1), 31 bytes: name of empire m (m = 1..11),
//                                  text of capacity 30.
struct PlayerNameRecord {
  std::array<std::string, kEmpireCount> Names;  // index m - 1
  bool operator==(const PlayerNameRecord&) const = default;
};
inline constexpr size_t kPlayerNameRecordSize = kEmpireCount * (kNameCapacity + 1);

// One empire's options, 34 bytes:
//   0  1 byte   ComputerPlay  0 off, any other value on
//   1  1 byte   MissedTurns   0..255, nights in a row without a turn file
//   2  1 byte   Reserved      0 when created, otherwise left as found
//   3  31 bytes Alias         text of capacity 30
struct PlayerOptionEntry {
  uint8_t ComputerPlay = 0;
  uint8_t MissedTurns = 0;
  uint8_t Reserved = 0;
  std::string Alias;
  bool operator==(const PlayerOptionEntry&) const = default;
};
inline constexpr size_t kPlayerOptionEntrySize = 3 + kAliasCapacity + 1;

// "BUSERn.DAT", exactly 374 bytes: entry m (m = 1..11) at 34 * (m - 1).
struct PlayerOptionRecord {
  std::array<PlayerOptionEntry, kEmpireCount> Entries;  // index m - 1
  bool operator==(const PlayerOptionRecord&) const = default;
};
inline constexpr size_t kPlayerOptionRecordSize = kEmpireCount * kPlayerOptionEntrySize;

// Texts longer than the capacity are cut; the bytes after a text are zero.
std::string EncodePlayerNames(const PlayerNameRecord& record);
std::string EncodePlayerOptions(const PlayerOptionRecord& record);

// Nothing when the bytes are not exactly one record.
std::optional<PlayerNameRecord> DecodePlayerNames(std::string_view bytes);
std::optional<PlayerOptionRecord> DecodePlayerOptions(std::string_view bytes);

// Default contents: every name "NO PLAYER YET"; every entry off, no missed
// turns, Reserved 0, alias "NO ALIAS YET".
void ResetPlayerNames(PlayerNameRecord& record);
void ResetPlayerOptions(PlayerOptionRecord& record);
PlayerNameRecord DefaultPlayerNames();
PlayerOptionRecord DefaultPlayerOptions();

// Whether a caller's name, cut to 30 characters, reads as one of the three
// name entries that stand for no caller ("NO PLAYER YET", "COMPUTER
// OPERATED", "NOT IN USE"), in any case, with blanks or controls after it.
// Such a name is reserved by the game: it never owns an empire.
bool IsReservedName(std::string_view caller_name);

// The lowest empire m (1..11) whose name is the caller's name cut to 30
// characters, byte for byte; 12 when there is none or the name is reserved.
int16_t FindEmpire(const PlayerNameRecord& record, std::string_view caller_name);

// What a listing shows for an empire: the name entry when the alias is
// "NO ALIAS YET" or aliases are switched off, else the alias.
std::string DisplayName(std::string_view name_entry, std::string_view alias, bool alias_off);

}  // namespace ky
