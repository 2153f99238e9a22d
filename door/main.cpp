// KYDOOR: reads the board's command line and drop file and shows on the
// local screen what it found.
#include <string>
#include <vector>

#include "door/caller_summary.h"
#include "door/stdout_screen.h"
#include "door/usage.h"
#include "doorkit/caller_info.h"
#include "doorkit/door_exit.h"
#include "doorkit/door_init.h"
#include "platform/clock/clock.h"

int main(int argc, char** argv) {
  if (const auto answered = ky::AnswerInfoRequest(argc, argv, ky::kKydoorInfo)) return *answered;
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  return ky::RunDoor([&parameters] {
    ky::StdoutScreen screen;
    ky::CallerInfo caller;
    screen.WriteLine("Starting up...");
    caller.AliasOff = false;
    caller.UseFossil = false;
    caller.SoftwareFlow = false;
    screen.WriteLine("Declaring variables.");
    screen.WriteLine("Reinitializing CRT");
    ky::DoorInit(parameters, caller, ky::DefaultClock(), screen);
    screen.WriteLine(" Processed BBS Drop file. ");
    for (const std::string& line : ky::CallerSummary(caller)) screen.WriteLine(line);
    return 0;
  });
}
