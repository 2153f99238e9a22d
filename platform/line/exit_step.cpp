#include "platform/line/exit_step.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace ky {
namespace {

// A plain table without a destructor, so that it outlives every atexit step.
constexpr size_t kMaxOpenLines = 8;
std::array<LineStream*, kMaxOpenLines> open_lines{};
bool exit_step_installed = false;

}  // namespace

void RegisterOpenLine(LineStream& line) {
  if (!exit_step_installed) {
    std::atexit(CloseOpenLines);
    exit_step_installed = true;
  }
  auto slot = std::find(open_lines.begin(), open_lines.end(), nullptr);
  if (slot != open_lines.end()) *slot = &line;
}

void UnregisterOpenLine(LineStream& line) {
  std::replace(open_lines.begin(), open_lines.end(), &line, static_cast<LineStream*>(nullptr));
}

void CloseOpenLines() {
  for (LineStream*& slot : open_lines) {
    LineStream* line = slot;
    slot = nullptr;
    if (line != nullptr) line->Close();
  }
}

}  // namespace ky
