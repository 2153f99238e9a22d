#include "platform/console/explicit_colours.h"

#include <gtest/gtest.h>

#include <string>

namespace ky {
namespace {

const std::string kStart(ExplicitColours::kPcColours);

std::string PassWhole(std::string_view bytes) {
  ExplicitColours colours;
  std::string out;
  colours.Pass(bytes, out);
  return out;
}

TEST(ExplicitColours, ResetsAreFollowedByThePcColours) {
  struct {
    const char* in;
    const char* out;  // after the start's own colours
  } const cases[] = {
      {"\x1b[0m", "\x1b[0m\x1b[37;40m"},
      {"\x1b[m", "\x1b[m\x1b[37;40m"},
      {"\x1b[;1m", "\x1b[;1m\x1b[37;40m"},                     // an empty first parameter is 0
      {"\x1b[0;1;33m", "\x1b[0;1;33m\x1b[40m"},                // the foreground is set again, the background not
      {"\x1b[0;44m", "\x1b[0;44m\x1b[37m"},
      {"\x1b[0;44;33m", "\x1b[0;44;33m"},                      // both set again: nothing to add
      {"\x1b[1;31m", "\x1b[1;31m"},                            // no reset
      {"\x1b[39m", "\x1b[39m\x1b[37m"},                        // the terminal's own foreground
      {"\x1b[49m", "\x1b[49m\x1b[40m"},                        // the terminal's own background
      {"\x1b[39;49m", "\x1b[39;49m\x1b[37;40m"},
      {"\x1b[0;33;49m", "\x1b[0;33;49m\x1b[40m"},              // reset, colour, then a default again
      {"\x1b[0;38;5;49m", "\x1b[0;38;5;49m\x1b[40m"},          // 49 is a colour index here, not a code
      {"\x1b[0;38;2;0;49;0;48;5;0m", "\x1b[0;38;2;0;49;0;48;5;0m"},
      {"\x1b[0;38:5:9m", "\x1b[0;38:5:9m\x1b[40m"},
      {"\x1b[0m\x1b[40m", "\x1b[0m\x1b[37;40m\x1b[40m"},
      {"\x1b[2J\x1b[H\x1b[K\x1b[8m\x1b[24C", "\x1b[2J\x1b[H\x1b[K\x1b[8m\x1b[24C"},  // no colours touched
      {"\x1b[?0m", "\x1b[?0m"},                                // not an SGR
      {"\x1b[0 m", "\x1b[0 m"},                                // an intermediate: not an SGR either
      {"\x1b\x1b[0m", "\x1b\x1b[0m\x1b[37;40m"},
      {"\x1b[0\x1b[0m", "\x1b[0\x1b[0m\x1b[37;40m"},           // a sequence broken off by another
      {"\x1b(B\x1b[0m", "\x1b(B\x1b[0m\x1b[37;40m"},
      {"\x1b" "c", "\x1b" "c\x1b[0;37;40m"},                   // a full reset of the terminal
      {"0m [0m \xC4", "0m [0m \xC4"},                          // text alone
  };
  for (const auto& c : cases) EXPECT_EQ(PassWhole(c.in), kStart + c.out) << c.in + 1;
}

TEST(ExplicitColours, TheStreamStartsWithThePcColoursOnce) {
  ExplicitColours colours;
  std::string out;
  colours.Pass("", out);
  EXPECT_EQ(out, "");
  colours.Pass("\x1b[2J", out);
  colours.Pass("x", out);
  EXPECT_EQ(out, kStart + "\x1b[2Jx");
}

// A sequence cut anywhere between two sends comes out as it would whole.
TEST(ExplicitColours, SequencesMayBeCutAnywhere) {
  const std::string stream =
      "\x1b[0;1;33mWelcome\x1b[0m \x1b[2J\x1b[H\x1b[39m\x1b[40m\x1b[0;38;5;49mx\x1b[;1m\x1b[0;44m\x1b" "c\x1b[49m";
  const std::string whole = PassWhole(stream);
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    for (size_t second = cut; second <= stream.size(); ++second) {
      ExplicitColours colours;
      std::string out;
      colours.Pass(std::string_view(stream).substr(0, cut), out);
      colours.Pass(std::string_view(stream).substr(cut, second - cut), out);
      colours.Pass(std::string_view(stream).substr(second), out);
      ASSERT_EQ(out, whole) << cut << " " << second;
    }
  }
}

}  // namespace
}  // namespace ky
