#include "doorkit/text_pager.h"

#include <gtest/gtest.h>

#include <string>

namespace ky {
namespace {

// Runs the pager over a file's bytes: the line ends after which it pauses,
// the characters it sends, and whether it stopped at Ctrl-Z.
struct Paged {
  std::vector<int> pauses_after_line;
  std::string sent;
  int line_ends = 0;
};

Paged Page(const std::string& bytes) {
  TextPager pager;
  Paged out;
  for (char c : bytes) {
    const PagerStep step = pager.Next(static_cast<uint8_t>(c));
    if (step == PagerStep::kEndOfFile) break;
    if (step == PagerStep::kCharacter) out.sent += c;
    if (step == PagerStep::kLineEnd || step == PagerStep::kLineEndThenPause) ++out.line_ends;
    if (step == PagerStep::kLineEndThenPause) out.pauses_after_line.push_back(out.line_ends);
  }
  return out;
}

std::string Lines(int count, const char* end) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + end;
  return text;
}

TEST(TextPager, PausesAfterLine14AndEvery21Further) {
  EXPECT_EQ(Page(Lines(40, "\r\n")).pauses_after_line, (std::vector<int>{14, 35}));
  EXPECT_EQ(Page(Lines(14, "\r\n")).pauses_after_line, (std::vector<int>{14}));
  EXPECT_EQ(Page(Lines(13, "\r\n")).pauses_after_line, (std::vector<int>{}));
  EXPECT_EQ(Page(Lines(56, "\r\n")).pauses_after_line, (std::vector<int>{14, 35, 56}));
}

TEST(TextPager, LineFeedsAloneNeitherEndLinesNorPause) {
  const Paged paged = Page(Lines(40, "\n"));
  EXPECT_EQ(paged.line_ends, 0);
  EXPECT_TRUE(paged.pauses_after_line.empty());
  EXPECT_EQ(paged.sent.size(), Lines(40, "").size());
}

TEST(TextPager, CtrlZEndsTheFile) {
  const Paged paged = Page("ab\r\ncd\x1a" "ef\r\n");
  EXPECT_EQ(paged.sent, "abcd");
  EXPECT_EQ(paged.line_ends, 1);
}

}  // namespace
}  // namespace ky
