#include "doorkit/line_editor.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

// What the keys send, echoes marked with '^' before the character, and the
// line they leave.
struct Typed {
  std::string sent;
  std::string line;
  bool done;
};

Typed Type(size_t max, std::string_view keys) {
  LineEditor editor(max);
  Typed out;
  for (char key : keys) {
    for (const EditStep& step : editor.Press(static_cast<uint8_t>(key))) out.sent += (step.echo ? "^" : "") + step.text;
  }
  out.line = editor.Line();
  out.done = editor.Done();
  return out;
}

const std::string kFull(kLineFullSignal);
const std::string kReject(kRejectSignal);
const std::string kErase(kEraseSignal);

TEST(LineEditor, EditingRules) {
  struct {
    const char* name;
    size_t max;
    std::string keys;
    std::string sent;
    std::string line;
  } cases[] = {
      {"add up to the maximum", 3, "abcd", "^a^b^c" + kFull, "abc"},
      {"tab on empty line", 20, "\t", "^ ^ ^ ^ ", "    "},
      {"tab after five", 20, "abcde\t", "^a^b^c^d^e^ ^ ^ ", "abcde   "},
      {"tab after four", 20, "abcd\t", "^a^b^c^d^ ^ ^ ^ ", "abcd    "},
      {"tab one short of full", 6, "abcde\t", "^a^b^c^d^e^ ", "abcde "},
      {"tab on full line", 3, "abc\t", "^a^b^c" + kFull, "abc"},
      {"escape", 20, "abc\x1b", "^a^b^c" + kErase + kErase + kErase, ""},
      {"escape on empty line", 20, "\x1b", "", ""},
      {"backspace", 20, "ab\b", "^a^b" + kErase, "a"},
      {"delete", 20, "ab\x7f", "^a^b" + kErase, "a"},
      {"backspace on empty line", 20, "\b", "", ""},
      {"reject", 20, "a\x01", "^a" + kReject, "a"},
      {"reject 0 and 31", 20, std::string("\0\x1f", 2), kReject + kReject, ""},
      {"high characters", 20, "\x80\xfe", "^\x80^\xfe", "\x80\xfe"},
      {"255 and line feed ignored", 20, "a\xff\n", "^a", "a"},
  };
  for (const auto& c : cases) {
    const Typed typed = Type(c.max, c.keys);
    EXPECT_EQ(typed.sent, c.sent) << c.name;
    EXPECT_EQ(typed.line, c.line) << c.name;
    EXPECT_FALSE(typed.done) << c.name;
  }
}

TEST(LineEditor, EnterEndsTheLineWithoutEcho) {
  const Typed typed = Type(9, "ok\rmore");
  EXPECT_TRUE(typed.done);
  EXPECT_EQ(typed.line, "ok");
  EXPECT_EQ(typed.sent, "^o^k");
}

TEST(LineEditor, SignalBytes) {
  EXPECT_EQ(kRejectSignal, std::string_view("\x18\x18\x18\x08\x08\x08\x20\x20\x20\x08\x08\x08"));
  EXPECT_EQ(kLineFullSignal, std::string_view("\x07\x18\x08\x20\x08"));
}

}  // namespace
}  // namespace ky
