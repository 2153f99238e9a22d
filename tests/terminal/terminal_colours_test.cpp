/*
 * Checks how a PC text attribute byte (foreground in the low four bits, background in the next
 * three, blink in the top bit) becomes the style a terminal can show at each colour depth, and
 * which blank cells look the same once drawn. With sixteen colours, bright foregrounds stay
 * colours 8 to 15. With eight colours, bright turns into bold. With no colour, bright becomes bold
 * and a coloured background becomes reverse.
 */
#include "platform/console/terminal_colours.h"

#include <curses.h>
#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(StyleForAttribute, PcAttributesOnEachKindOfTerminal) {
  struct {
    uint8_t attr;
    ColourDepth depth;
    // Expected styles give foreground, background, bold, blink and reverse in that order. PC
    // colour numbers are not the curses ones, so background 1 in 0x1E is COLOR_BLUE and background
    // 4 in 0x4E is COLOR_RED.
    CellStyle style;
  } const cases[] = {
      {0x07, ColourDepth::kSixteen, {COLOR_WHITE, COLOR_BLACK, false, false, false}},
      {0x0C, ColourDepth::kSixteen, {COLOR_RED + 8, COLOR_BLACK, false, false, false}},  // bright red
      {0x1E, ColourDepth::kSixteen, {COLOR_YELLOW + 8, COLOR_BLUE, false, false, false}},
      {0x06, ColourDepth::kSixteen, {COLOR_YELLOW, COLOR_BLACK, false, false, false}},  // brown
      {0x4E, ColourDepth::kSixteen, {COLOR_YELLOW + 8, COLOR_RED, false, false, false}},
      {0x70, ColourDepth::kSixteen, {COLOR_BLACK, COLOR_WHITE, false, false, false}},
      {0x85, ColourDepth::kSixteen, {COLOR_MAGENTA, COLOR_BLACK, false, true, false}},  // blink
      {0x3B, ColourDepth::kSixteen, {COLOR_CYAN + 8, COLOR_CYAN, false, false, false}},
      {0x0C, ColourDepth::kEight, {COLOR_RED, COLOR_BLACK, true, false, false}},  // bright as bold
      {0x1F, ColourDepth::kEight, {COLOR_WHITE, COLOR_BLUE, true, false, false}},
      {0xF1, ColourDepth::kEight, {COLOR_BLUE, COLOR_WHITE, false, true, false}},
      {0x07, ColourDepth::kNone, {-1, -1, false, false, false}},
      {0x0F, ColourDepth::kNone, {-1, -1, true, false, false}},
      {0x70, ColourDepth::kNone, {-1, -1, false, false, true}},  // a coloured background as reverse
      {0x9A, ColourDepth::kNone, {-1, -1, true, true, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StyleForAttribute(c.attr, c.depth), c.style) << std::hex << int{c.attr} << " depth " << int(c.depth);
  }
}

TEST(BlanksLookAlike, OnlyWhatFillsTheCellCounts) {
  struct {
    uint8_t first, second;
    ColourDepth depth;
    // A blank shows only its fill, so foreground and blink are ignored. With no colour, 0x70 and
    // 0x10 both become reverse with a black foreground and so look alike. In 0x78 the bright black
    // foreground adds bold, which can change the reverse fill.
    bool alike;
  } const cases[] = {
      {0x07, 0x0E, ColourDepth::kSixteen, true},   // foregrounds differ, both on black
      {0x07, 0x87, ColourDepth::kSixteen, true},   // blink shows nothing on a blank
      {0x07, 0x17, ColourDepth::kSixteen, false},  // blue behind one of them
      {0x1F, 0x1E, ColourDepth::kEight, true},
      {0x07, 0x0F, ColourDepth::kNone, true},
      {0x07, 0x70, ColourDepth::kNone, false},     // reverse fills the cell
      {0x70, 0x78, ColourDepth::kNone, false},     // in reverse, bold may brighten the fill
      {0x70, 0x10, ColourDepth::kNone, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BlanksLookAlike(c.first, c.second, c.depth), c.alike)
        << std::hex << int{c.first} << " " << int{c.second} << " depth " << int(c.depth);
  }
}

}  // namespace
}  // namespace ky
