#pragma once
// The local screen on the standard output, until the console screen takes
// its place.
#include "doorkit/local_screen.h"

namespace ky {

class StdoutScreen final : public LocalScreen {
 public:
  void Write(std::string_view bytes) override;
};

}  // namespace ky
