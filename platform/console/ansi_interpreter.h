#pragma once
// Draws bytes with the ANSI subset of PC screen files and door texts onto a
// ScreenModel, inside its current window:
// - SGR 0 (light grey on black), 1 and 4 (bright), 5 (blink), 7 (reverse),
//   8 (concealed), 27 (reverse off), 30-37 and 40-47; other codes ignored;
// - cursor up/down/forward/back (A B C D) with a count, stopping at the
//   window's edges; cursor position (H, f) relative to the window;
// - save and restore of the cursor (ESC[s, ESC[u, ESC 7, ESC 8);
// - erase in display (J: 0 to end, 1 to cursor, 2 the window and home) and
//   in line (K: 0 to end, 1 to cursor, 2 the line);
// - CR, LF (down only), BS (left only), TAB (every 8 columns), FF (clear
//   the window), BEL (the bell hook); NUL is dropped and every other control
//   prints its CP437 glyph.
// Every other sequence is read to its end and ignored.
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/console/ansi_parser.h"
#include "platform/console/screen_model.h"

namespace ky {

class AnsiInterpreter final : private AnsiSink {
 public:
  explicit AnsiInterpreter(ScreenModel& screen, std::function<void()> bell = {});

  void Feed(std::string_view bytes) { parser_.Feed(bytes, *this); }
  void SetBell(std::function<void()> bell) { bell_ = std::move(bell); }

 private:
  // The SGR state behind the attribute; reverse and concealed cannot be
  // read back from an attribute, so they are kept here.
  struct Rendition {
    uint8_t foreground = 7;  // PC colour 0-7
    uint8_t background = 0;
    bool bright = false;
    bool blink = false;
    bool reverse = false;
    bool concealed = false;
  };

  void OnEvent(const AnsiEvent& event) override;
  void Control(uint8_t byte);
  void Csi(const AnsiEvent& event);
  void SelectGraphicRendition(const AnsiEvent& event);
  static uint8_t AttributeOf(const Rendition& rendition);

  ScreenModel& screen_;
  std::function<void()> bell_;
  AnsiParser parser_;
  Rendition rendition_;
  int saved_x_ = 1;
  int saved_y_ = 1;
};

}  // namespace ky
