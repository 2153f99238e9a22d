// Any bytes as a drop file of any kind: the readers never crash and give
// either no fields (a corrupt file) or fields within their limits.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doorkit/drop_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto kind = static_cast<ky::DropFileKind>(data[0] % 5);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::optional<ky::DropFileFields> fields = ky::ParseDropFile(kind, bytes);
  if (!fields) return 0;
  const int16_t cap = kind == ky::DropFileKind::kPCBoardSys ? ky::kPCBoardTimeLimitCap : ky::kTextTimeLimitCap;
  if (fields->CallerName.size() > ky::kMaxCallerName) std::abort();
  if (fields->TimeLimit < 8 || fields->TimeLimit > cap) std::abort();
  if (fields->ComPort && *fields->ComPort > 3) std::abort();
  if (!fields->ConnectText.empty() && fields->ConnectText.size() != 5) std::abort();
  if (kind == ky::DropFileKind::kDoor32Sys && fields->NodeNumber == 0) std::abort();
  const std::string& name = fields->CallerName;
  if (kind == ky::DropFileKind::kDorInfo && !name.empty() && (name.back() == ' ' || name.back() == '\t')) std::abort();
  return 0;
}
