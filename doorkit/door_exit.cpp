#include "doorkit/door_exit.h"

#include "platform/process/runtime_error.h"

namespace ky {

int RunDoor(const std::function<int()>& body, std::FILE* out) {
  return RunWithErrorExit(
      [&body] {
        try {
          return body();
        } catch (const DoorExit& exit) {
          return exit.code;
        }
      },
      out);
}

}  // namespace ky
