#pragma once
// The transfer status window: a framed box in rows 3 to 21, columns 10 to
// 69 of the local screen, written straight into the screen model (no
// cursor movement, no scrolling) over whatever the main window shows, and
// taken away again with the covered cells put back exactly. The layout is
// a list of writes made by pure functions; TransferWindow only draws them
// and keeps what lives from call to call.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doorkit/status_layout.h"
#include "platform/console/screen_model.h"
#include "platform/line/line_stream.h"

namespace ky {

// A transfer window's direction: who sends.
inline constexpr uint8_t kDoorSends = 0;     // the caller downloads
inline constexpr uint8_t kDoorReceives = 1;  // the caller uploads

inline constexpr ScreenRect kTransferBox{10, 3, 69, 21};
inline constexpr int kTransferInteriorRight = 68;

// PC attributes of the window, all on blue.
inline constexpr uint8_t kWindowFrameAttr = 0x1E;  // yellow: frame, title, interior, divider
inline constexpr uint8_t kWindowLabelAttr = 0x1B;  // light cyan: labels
inline constexpr uint8_t kWindowValueAttr = 0x1F;  // white: values, bar, status

// What the protocol engine and the port report at one call.
struct TransferFigures {
  std::string protocol_name;  // at most 10 characters
  uint8_t block_check = 4;    // 0 none .. 3 CRC-16, 4 CRC-32, 5 Kermit
  std::string file_name;      // shown without its directory
  uint32_t file_size = 0;     // 0 until known
  uint32_t bytes_transferred = 0;
  uint32_t initial_position = 0;  // where a resumed transfer started
  uint16_t block_size = 1024;
  uint16_t block_errors = 0;
  uint16_t total_errors = 0;
  uint32_t elapsed_ticks = 0;
  std::string status_text;  // the engine's text for the current status
  LineSettings line;
  bool line_has_speed = true;  // a serial line (Port::HasLineSpeed)
  bool software_flow = false;
  bool hardware_flow = false;
};

// " User Download   " or " User Upload       ".
std::string_view TransferTitle(uint8_t direction);

// Frame, title, cleared interior, labels and divider: what the start call draws first.
std::vector<StatusWrite> TransferBoxLayout(uint8_t direction);
// The line settings and flow states (rows 18 to 20), drawn at the start call
// only; the speed there only on a line that has one (see WindowSpeed).
std::vector<StatusWrite> LineSettingsLayout(const TransferFigures& figures);
// The values of every call; `empty_bar` first lays the 40 light-shade cells
// of an empty progress bar. On a line without a speed the Baud field shows
// the measured rate, the estimates go by it and the efficiency is blank. Texts that would pass the box's inner edge are
// cut there, so nothing outside the saved area is ever written.
std::vector<StatusWrite> TransferValuesLayout(const TransferFigures& figures, bool empty_bar);

class TransferWindow {
 public:
  explicit TransferWindow(ScreenModel& screen);

  // Set before each transfer: chooses the title and the "sent:"/"received:" labels.
  uint8_t transfer_direction = kDoorSends;

  // The engine's status procedure: opens the window on the starting call,
  // brings its values up to date on every call, removes it on the ending call.
  void ShowTransferStatus(const TransferFigures& figures, bool starting, bool ending);

  bool IsOpen() const { return saved_.has_value(); }

 private:
  void Draw(const std::vector<StatusWrite>& writes);

  ScreenModel& screen_;
  std::optional<SavedRect> saved_;
  // Carries over from one transfer to the next: a count below it means a
  // new transfer, whose bar starts empty.
  uint32_t last_transferred_ = 0;
};

}  // namespace ky
