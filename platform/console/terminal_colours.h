#pragma once
// PC attributes to terminal colours, as a pure function of the attribute and
// what the terminal can show.
#include <cstdint>

namespace ky {

enum class ColourDepth {
  kNone,     // monochrome: bright as bold, a coloured background as reverse
  kEight,    // 8 colours: bright foreground as bold
  kSixteen,  // 16 colours: bright foreground as colours 8 to 15
};

struct CellStyle {
  short foreground = -1;  // curses colour numbers; -1 when there are no colours
  short background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

CellStyle StyleForAttribute(uint8_t attr, ColourDepth depth);

// Whether a blank cell looks the same in either attribute: only what fills
// the cell counts (the background, or in reverse the foreground).
bool BlanksLookAlike(uint8_t first, uint8_t second, ColourDepth depth);

}  // namespace ky
