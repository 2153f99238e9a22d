#include "platform/process/runtime_error.h"

#include <cerrno>

namespace ky {

RuntimeError::RuntimeError(int number, std::string place)
    : std::runtime_error(place), number_(number), place_(std::move(place)) {}

int IoErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kAccessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kDiskWriteError;
    default: return kAccessDenied;
  }
}

std::string RuntimeErrorLine(const RuntimeError& error) {
  char number[16];
  // These values always fit the buffer (and snprintf cuts rather than overruns), so the count needs no check.
  std::snprintf(number, sizeof number, "%03d", error.Number());
  return "Runtime error " + std::string(number) + " at " + error.Place() + ".";
}

int RunWithErrorExit(const std::function<int()>& body, std::FILE* out) {
  try {
    return body();
  } catch (const RuntimeError& error) {
    // Best effort: the exit code carries the error even when nobody can read the line.
    std::fprintf(out, "%s\n", RuntimeErrorLine(error).c_str());
    std::fflush(out);
    return error.Number();
  }
}

}  // namespace ky
