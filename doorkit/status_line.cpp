#include "doorkit/status_line.h"

#include <algorithm>

#include "doorkit/door_exit.h"
#include "doorkit/output.h"
#include "doorkit/status_layout.h"
#include "doorkit/time_left.h"

namespace ky {

namespace {

// The writes are direct, so the cursor and colours of the main window stay
// as they are; the main window is set again (which homes the cursor), and
// the cursor put back.
void Draw(Kit& kit, const std::vector<StatusWrite>& writes) {
  ScreenModel& screen = kit.screen;
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  for (const StatusWrite& write : writes) screen.WriteAt(write.row, write.column, write.attribute, write.text);
  screen.SetWindow(1, 1, kScreenColumns, kMainWindowLastRow);
  screen.GotoXY(column, row);
}

}  // namespace

void DrawStatusLine(Kit& kit) {
  const LocalTime now = kit.clock.Now();
  Draw(kit, StatusLineLayout(kit.caller, kit.values, TimeLeft(kit.caller, now), now));
}

void RefreshStatusLine(Kit& kit) {
  const LocalTime now = kit.clock.Now();
  Draw(kit, StatusRefreshLayout(TimeLeft(kit.caller, now), now));
}

namespace {

int MinuteOfDay(const LocalTime& time) { return time.hour * 60 + time.minute; }

}  // namespace

int MillisecondsToNextMinute(const LocalTime& now) {
  // The seconds may read 60 in a leap second; the turn is then 0 ms away at most.
  const int into_minute = std::min(now.second, 59) * 1000 + now.hundredths * 10;
  return 60000 - into_minute;
}

StatusClock::StatusClock(Kit& kit) : kit_(kit), shown_minute_(MinuteOfDay(kit.clock.Now())) {}

int StatusClock::Follow() {
  const LocalTime now = kit_.clock.Now();
  if (MinuteOfDay(now) != shown_minute_) {
    shown_minute_ = MinuteOfDay(now);
    RefreshStatusLine(kit_);
  }
  return MillisecondsToNextMinute(now);
}

void EndDoor(Kit& kit, bool bell) {
  if (bell) SendLine(kit, "\a");
  LocalScreen& notices = *kit.sysop_lines;
  notices.Clear();
  notices.Write("Program exiting... ");
  const char* reason = kit.line.CarrierPresent() ? "No input for over 2 minutes!!" : "Carrier lost.";
  notices.WriteLine(reason);
  LogEvent(kit, std::string("end: ") + reason);
  notices.WriteLine("Returning control to BBS.");
  kit.line.CommClose();
  if (kit.refresh) kit.refresh();
  throw DoorExit{0};
}

}  // namespace ky
