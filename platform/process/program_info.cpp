#include "platform/process/program_info.h"

namespace ky {

std::string_view ProgramVersion() { return KY_VERSION; }

std::optional<int> AnswerInfoRequest(int argc, const char* const* argv, const ProgramInfo& info,
                                     std::FILE* out) {
  if (argc != 2) return std::nullopt;
  const std::string_view argument = argv[1];
  // Best effort: a closed or full standard output has nobody to tell, and must not stop the program.
  if (argument == "--help") {
    std::fwrite(info.usage.data(), 1, info.usage.size(), out);
  } else if (argument == "--version") {
    std::fprintf(out, "%.*s %.*s\n", static_cast<int>(info.name.size()), info.name.data(),
                 static_cast<int>(ProgramVersion().size()), ProgramVersion().data());
  } else {
    return std::nullopt;
  }
  std::fflush(out);
  return 0;
}

}  // namespace ky
