#include "platform/console/ansi_interpreter.h"

#include <algorithm>

namespace ky {
namespace {

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to PC colour order (black, blue, green, cyan, red, magenta, brown, grey).
constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kTabWidth = 8;

}  // namespace

AnsiInterpreter::AnsiInterpreter(ScreenModel& screen, std::function<void()> bell)
    : screen_(screen), bell_(std::move(bell)) {}

void AnsiInterpreter::OnEvent(const AnsiEvent& event) {
  switch (event.kind) {
    case AnsiEvent::Kind::kPrint:
      return screen_.PutText(event.text);
    case AnsiEvent::Kind::kControl:
      return Control(event.byte);
    case AnsiEvent::Kind::kEscape:
      if (event.intermediate != 0) return;
      if (event.byte == '7') {
        saved_x_ = screen_.WhereX();
        saved_y_ = screen_.WhereY();
      } else if (event.byte == '8') {
        screen_.GotoXY(saved_x_, saved_y_);
      }
      return;
    case AnsiEvent::Kind::kCsi:
      return Csi(event);
  }
}

void AnsiInterpreter::Control(uint8_t byte) {
  switch (byte) {
    case 0x00:  // NUL: padding
      return;
    case 0x07:  // BEL
      if (bell_) bell_();
      return;
    case 0x08:  // BS
      return screen_.MoveCursor(-1, 0);
    case 0x09: {  // HT
      const int next = (screen_.WhereX() - 1) / kTabWidth * kTabWidth + kTabWidth + 1;
      return screen_.GotoXY(next, screen_.WhereY());
    }
    case 0x0A:  // LF
      return screen_.LineFeed();
    case 0x0C:  // FF
      return screen_.ClearWindow();
    case 0x0D:  // CR
      return screen_.CarriageReturn();
    default:
      return screen_.Put(byte);
  }
}

void AnsiInterpreter::Csi(const AnsiEvent& event) {
  if (event.private_marker != 0 || event.intermediate != 0) return;
  const int count = std::max(event.Param(0, 1), 1);
  switch (event.byte) {
    case 'A':  // CUU
      return screen_.MoveCursor(0, -count);
    case 'B':  // CUD
      return screen_.MoveCursor(0, count);
    case 'C':  // CUF
      return screen_.MoveCursor(count, 0);
    case 'D':  // CUB
      return screen_.MoveCursor(-count, 0);
    case 'H':  // CUP
    case 'f':  // HVP
      return screen_.GotoXY(std::max(event.Param(1, 1), 1), count);
    case 'J':  // ED
      switch (event.Param(0, 0)) {
        case 0:
          return screen_.ClearWindowToEnd();
        case 1:
          return screen_.ClearWindowToCursor();
        case 2:
          return screen_.ClearWindow();
      }
      return;
    case 'K':  // EL
      switch (event.Param(0, 0)) {
        case 0:
          return screen_.ClearToEol();
        case 1:
          return screen_.ClearLineToCursor();
        case 2:
          return screen_.ClearLine();
      }
      return;
    case 'm':  // SGR
      return SelectGraphicRendition(event);
    case 's':  // SCP
      saved_x_ = screen_.WhereX();
      saved_y_ = screen_.WhereY();
      return;
    case 'u':  // RCP
      return screen_.GotoXY(saved_x_, saved_y_);
  }
}

void AnsiInterpreter::SelectGraphicRendition(const AnsiEvent& event) {
  // Colours set on the model directly (a status line, say) since the last
  // SGR are the starting point, as on the PC where there is one attribute.
  if (screen_.Attribute() != AttributeOf(rendition_)) {
    const uint8_t attr = screen_.Attribute();
    rendition_ = {static_cast<uint8_t>(attr & 7), static_cast<uint8_t>((attr >> 4) & 7), (attr & 8) != 0,
                  (attr & 0x80) != 0, false, false};
  }
  const int params = std::max<int>(event.param_count, 1);
  for (int i = 0; i < params; ++i) {
    const int code = event.Param(i, 0);
    if (code == 0) {
      rendition_ = Rendition{};
    } else if (code == 1 || code == 4) {
      rendition_.bright = true;
    } else if (code == 5) {
      rendition_.blink = true;
    } else if (code == 7) {
      rendition_.reverse = true;
    } else if (code == 8) {
      rendition_.concealed = true;
    } else if (code == 27) {
      rendition_.reverse = false;
    } else if (code >= 30 && code <= 37) {
      rendition_.foreground = kPcColour[code - 30];
    } else if (code >= 40 && code <= 47) {
      rendition_.background = kPcColour[code - 40];
    }
  }
  screen_.SetAttribute(AttributeOf(rendition_));
}

uint8_t AnsiInterpreter::AttributeOf(const Rendition& r) {
  uint8_t foreground = r.reverse ? r.background : r.foreground;
  const uint8_t background = r.reverse ? r.foreground : r.background;
  if (r.concealed) foreground = background;
  return static_cast<uint8_t>(foreground | (r.bright && !r.concealed ? 8 : 0) | background << 4 | (r.blink ? 0x80 : 0));
}

}  // namespace ky
