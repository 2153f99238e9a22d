#pragma once
// How the door waits for a registry file that NITEJOB holds: it tries the
// lock every few tenths of a second, keeps watching the caller (a hang-up
// or SIGTERM ends the visit as a lost carrier does, within a second), and
// after a few seconds tells the caller why nothing happens.
#include "doorkit/kit.h"
#include "registry/lock_wait.h"

namespace ky {

// The caller's line while a wait lasts longer than kTellAfterSeconds.
inline constexpr const char* kGamesBeingUpdated =
    " The games are being updated right now.  The door goes on when that is done...";

class RegistryWait final : public LockWait {
 public:
  static constexpr int kPauseMs = 200;
  static constexpr double kTellAfterSeconds = 3;

  // Becomes the program's lock wait until it is destroyed.
  explicit RegistryWait(Kit& kit);
  ~RegistryWait() override;
  RegistryWait(const RegistryWait&) = delete;
  RegistryWait& operator=(const RegistryWait&) = delete;

  void Pause(int refusals) override;

 private:
  Kit& kit_;
  uint32_t started_ = 0;
  bool told_ = false;
};

}  // namespace ky
