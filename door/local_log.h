#pragma once
// The door's own lines for the sysop (start-up, shut-down, the crash
// report) go to the local screen. When there is no terminal to show that
// screen and the standard output does not carry the caller, they are also
// written to the standard output, so that a board running the door without
// a console still has them in its log.
#include <cstdio>
#include <string>
#include <vector>

#include "doorkit/local_screen.h"

namespace ky {

class LocalLog final : public LocalScreen {
 public:
  // `copy` null: the local screen only.
  LocalLog(LocalScreen& screen, std::FILE* copy) : screen_(screen), copy_(copy) {}
  void Write(std::string_view bytes) override;

 private:
  LocalScreen& screen_;
  std::FILE* copy_;
};

// True when the parameters hand the caller over on the standard streams:
// a /F option without KYDOOR_LINE naming another line.
bool LineOnStandardStreams(const std::vector<std::string>& parameters);

}  // namespace ky
