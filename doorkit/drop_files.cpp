#include "doorkit/drop_files.h"

#include <algorithm>

#include "doorkit/pcboard_sys.h"

namespace ky {

int16_t AdjustedTimeLimit(int16_t minutes, int16_t cap) {
  const int16_t adjusted = minutes < 10 ? int16_t{8} : static_cast<int16_t>(minutes - 2);
  return std::min(adjusted, cap);
}

std::optional<DropFileFields> ParseDropFile(DropFileKind kind, std::string_view bytes) {
  if (kind == DropFileKind::kPCBoardSys) return ParsePCBoardSys(bytes.substr(0, kPCBoardSysReadLimit));
  if (kind == DropFileKind::kDoor32Sys) return ParseDoor32Sys(bytes);
  return ParseTextDropFile(kind, bytes);
}

}  // namespace ky
