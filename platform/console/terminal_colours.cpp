/*
 * Splits a PC attribute into its bright bit, foreground, background and blink bit, and maps them
 * to a curses style for the terminal's colour depth. BlanksLookAlike compares two attributes only
 * by what fills an empty cell.
 */
#include "platform/console/terminal_colours.h"

#include <curses.h>

namespace ky {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to curses'.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

CellStyle StyleForAttribute(uint8_t attr, ColourDepth depth) {
  const bool bright = (attr & 0x08) != 0;
  const int foreground = attr & 0x07;
  const int background = (attr >> 4) & 0x07;
  CellStyle style;
  style.blink = (attr & 0x80) != 0;
  switch (depth) {
    case ColourDepth::kNone:
      style.bold = bright;
      // In monochrome, any background other than black shows as reverse, and the colours stay -1.
      style.reverse = background != 0;
      break;
    case ColourDepth::kEight:
      style.foreground = kCursesColour[foreground];
      style.background = kCursesColour[background];
      style.bold = bright;
      break;
    case ColourDepth::kSixteen:
      // Brightness moves the colour up by 8. Attribute 0x0E (bright brown) becomes COLOR_YELLOW +
      // 8.
      style.foreground = static_cast<short>(kCursesColour[foreground] + (bright ? 8 : 0));
      style.background = kCursesColour[background];
      break;
  }
  return style;
}

bool BlanksLookAlike(uint8_t first, uint8_t second, ColourDepth depth) {
  const CellStyle a = StyleForAttribute(first, depth);
  const CellStyle b = StyleForAttribute(second, depth);
  if (a.reverse != b.reverse) return false;
  // In reverse, the foreground fills the cell, and bold changes how it looks.
  return a.reverse ? a.foreground == b.foreground && a.bold == b.bold : a.background == b.background;
}

}  // namespace ky
