#pragma once
// The transfer status window: a framed box on the sysop's screen (columns
// 10 to 69, rows 3 to 21) that shows what a Zmodem transfer moves, how far
// it has got, how fast, its errors and the engine's status text. Drawn with
// direct writes into the screen model (the cursor does not move, nothing
// scrolls); the cells under it are saved at the start call and put back at
// the end call.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/console/screen_model.h"
#include "platform/line/port.h"
#include "platform/zmodem/engine.h"

namespace ky {

// What the window shows besides the engine's own figures.
struct TransferView {
  uint8_t direction = 0;         // 0: the door sends (the caller downloads), 1: it receives
  std::string file_name;         // without its directory
  uint32_t elapsed_ticks = 0;
  uint32_t status = 0;           // the engine's current status code
  LineSettings line;
  bool software_flow = false;
  bool hardware_flow = false;
};

// Window state kept between calls, for the whole run of the program.
class TransferWindow {
 public:
  // The status procedure: `starting` on the first call of a transfer,
  // `ending` on the last.
  void Show(ScreenModel& screen, const zmodem::Progress& progress, const TransferView& view, bool starting,
            bool ending);

 private:
  std::optional<SavedRect> saved_;
  uint32_t last_bytes_ = 0;  // carries over from one transfer to the next
};

// The engine's time estimate for `bytes` at the port speed, in seconds.
uint32_t EstimateSeconds(uint32_t bytes, uint32_t speed);
// Ticks to whole seconds as the window converts them.
uint32_t TicksToSeconds(uint32_t ticks);
// "3:05".
std::string MinutesSeconds(uint32_t seconds);

}  // namespace ky
