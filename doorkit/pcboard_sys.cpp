#include "doorkit/pcboard_sys.h"

#include "doorkit/drop_files.h"

namespace ky {

namespace {

constexpr size_t kConnectTextOffset = 18;
constexpr size_t kConnectTextSize = 5;
constexpr size_t kNameOffset = 84;
constexpr size_t kNameSize = 25;
constexpr size_t kMinutesLeftOffset = 109;
constexpr size_t kNodeNumberOffset = 111;
constexpr size_t kPortOffset = 125;

uint8_t Byte(std::string_view bytes, size_t offset) { return static_cast<uint8_t>(bytes[offset]); }

}  // namespace

std::optional<PCBoardSysRecord> DecodePCBoardSys(std::string_view bytes) {
  if (bytes.size() < kPCBoardSysSize) return std::nullopt;
  PCBoardSysRecord record;
  record.ConnectText = bytes.substr(kConnectTextOffset, kConnectTextSize);
  record.NameField = bytes.substr(kNameOffset, kNameSize);
  record.MinutesLeft = static_cast<int16_t>(
      static_cast<uint16_t>(Byte(bytes, kMinutesLeftOffset) | (Byte(bytes, kMinutesLeftOffset + 1) << 8)));
  record.NodeNumber = Byte(bytes, kNodeNumberOffset);
  record.Port = Byte(bytes, kPortOffset);
  return record;
}

std::string PCBoardCallerName(std::string_view name_field) {
  const size_t nul = name_field.find('\0');
  if (nul != std::string_view::npos) return std::string(name_field.substr(0, nul));
  while (!name_field.empty() && name_field.back() == ' ') name_field.remove_suffix(1);
  return std::string(name_field);
}

std::optional<DropFileFields> ParsePCBoardSys(std::string_view bytes) {
  const std::optional<PCBoardSysRecord> record = DecodePCBoardSys(bytes);
  if (!record) return std::nullopt;
  DropFileFields fields;
  fields.CallerName = PCBoardCallerName(record->NameField);
  fields.TimeLimit = AdjustedTimeLimit(record->MinutesLeft, kPCBoardTimeLimitCap);

  const uint8_t port = record->Port;
  const bool local_port = port == 0 || port == '0' || port == 'L';
  const bool binary_port = port >= 1 && port <= 4;
  const bool character_port = port >= '1' && port <= '4';
  if (!local_port && !binary_port && !character_port) return fields;  // no port: nothing more is taken
  fields.NodeNumber = record->NodeNumber;
  fields.ConnectText = record->ConnectText;
  if (local_port || record->ConnectText.front() == 'L') fields.LocalSeen = true;
  if (binary_port) fields.ComPort = static_cast<uint16_t>(port - 1);
  if (character_port) fields.ComPort = static_cast<uint16_t>(port - '1');
  return fields;
}

}  // namespace ky
