#include "platform/console/plain_text.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(PlainText, SequencesAndActingControlsGoGlyphsBecomeUtf8) {
  struct {
    std::string_view screen;
    std::string_view plain;
  } const cases[] = {
      {"\x1b[2J\x1b[H\xFE Opening: COM1\r\n", "■ Opening: COM1\n"},
      {"\x1b[1;31mRed\x1b[0m\ttab\a\b\x0c", "Red\ttab"},
      {"\x1b]0;title\a after", " after"},  // a control string, to its end
      {"Jos\x82 \xB3\x10", "José │►"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainText().Feed(c.screen), c.plain) << c.screen;
}

TEST(PlainText, ASequenceSplitOverTwoWritesIsStillDropped) {
  PlainText plain;
  EXPECT_EQ(plain.Feed("one\x1b[1;"), "one");
  EXPECT_EQ(plain.Feed("33mtwo"), "two");
}

}  // namespace
}  // namespace ky
