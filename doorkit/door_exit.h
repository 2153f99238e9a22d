#pragma once
// The door's ordinary end from deep inside the kit (a start-up error, the
// end of the visit, the sysop's kick): a DoorExit unwinds to main, which
// ends the program with its code. It derives from nothing so that no
// catch-all for errors swallows it.
#include <cstdio>
#include <functional>

namespace ky {

struct DoorExit {
  int code = 0;
};

// Runs the door's body under the general error exit; a DoorExit ends it
// with the DoorExit's code.
int RunDoor(const std::function<int()>& body, std::FILE* out = stdout);

}  // namespace ky
