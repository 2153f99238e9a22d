#include "door/stdout_screen.h"

#include <cstdio>

namespace ky {

void StdoutScreen::Write(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

}  // namespace ky
