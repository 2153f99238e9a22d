#include "doorkit/charset_choice.h"

#include "doorkit/charset_probe.h"
#include "doorkit/input.h"
#include "kit_fixture.h"

namespace ky {
namespace {

using testing::KitTest;

const std::string kProbe = std::string(CharsetProbe::kRequest) + std::string(CharsetProbe::kErase);

class CharsetChoiceTest : public KitTest {
 protected:
  // The keys that wait after the choice, without waiting for more.
  std::string KeysLeft() {
    std::string keys;
    while (kit.caller_text.KeyReady()) keys += static_cast<char>(kit.caller_text.ReadKey());
    return keys;
  }
};

TEST_F(CharsetChoiceTest, TheTerminalsAnswersDecide) {
  struct {
    const char* name;
    std::string answers;
    CallerCharset charset;
    bool whole_wait;
  } const cases[] = {
      {"one column: UTF-8", "\x1b[5;1R\x1b[5;2R", CallerCharset::kUtf8, false},
      {"two columns: code page 437", "\x1b[5;1R\x1b[5;3R", CallerCharset::kCp437, false},
      {"large numbers", "\x1b[48;131R\x1b[48;132R", CallerCharset::kUtf8, false},
      {"another row", "\x1b[5;80R\x1b[6;1R", CallerCharset::kCp437, false},
      {"no move", "\x1b[5;1R\x1b[5;1R", CallerCharset::kCp437, false},
      {"one answer only", "\x1b[5;1R", CallerCharset::kCp437, true},
      {"no answer", "", CallerCharset::kCp437, true},
  };
  for (const auto& c : cases) {
    kit.caller_text.SetCharset(CallerCharset::kCp437);
    Remote();
    port.Feed(c.answers);
    const uint32_t before = clock.Ticks();
    ChooseCallerCharset(kit, nullptr);
    EXPECT_EQ(kit.caller_text.Charset(), c.charset) << c.name;
    EXPECT_EQ(port.Sent(), kProbe) << c.name;
    EXPECT_EQ(KeysLeft(), "") << c.name;  // the answers are no keys
    // Both answers end the wait at once; otherwise it lasts its whole length.
    EXPECT_EQ(clock.Ticks() - before, c.whole_wait ? ProbeWaitTicks(19200) : 0u) << c.name;
  }
}

TEST_F(CharsetChoiceTest, AnAnswerSplitAcrossReadsIsPutTogether) {
  Remote();
  At(0.1, [&] { port.Feed("\x1b[1"); });
  At(0.3, [&] { port.Feed("2;40R\x1b"); });
  At(0.5, [&] { port.Feed("[12;4"); });
  At(0.7, [&] { port.Feed("1R"); });
  EXPECT_EQ(ChooseCallerCharset(kit, "auto"), "Caller's character set: UTF-8 (the terminal's answer).");
  EXPECT_EQ(kit.caller_text.Charset(), CallerCharset::kUtf8);
  EXPECT_LT(Elapsed(), 0.8);
  EXPECT_EQ(KeysLeft(), "");
}

TEST_F(CharsetChoiceTest, KeysTypedDuringTheProbeAreKeptInOrder) {
  Remote();
  At(0.1, [&] { port.Feed("ab\x1b[3;1R\xC3"); });
  At(0.2, [&] { port.Feed("\xA9\x1b[A"); });  // é, then an arrow key
  At(0.3, [&] { port.Feed("\x1b[3;2R\x1b"); });
  At(0.4, [&] { port.Feed("c"); });
  ChooseCallerCharset(kit, nullptr);
  EXPECT_EQ(kit.caller_text.Charset(), CallerCharset::kUtf8);
  EXPECT_LT(Elapsed(), 0.4);
  At(Elapsed() + 0.1, [&] { port.Feed("d"); });
  for (const uint8_t key : std::string("ab\x82\x1b[A\x1b" "cd")) EXPECT_EQ(WaitKey(kit), key);
}

TEST_F(CharsetChoiceTest, AnswersAfterTheWaitAreNoKeysEither) {
  struct {
    const char* name;
    std::string in_time;
    std::vector<std::string> later;  // each arrives alone
    std::string keys;
  } const cases[] = {
      {"the end of an answer", "\x1b[5;1R\x1b[5;", {"2R", "x"}, "x"},
      {"both answers", "a", {"\x1b[5;1R\x1b[5;2Rb", "c"}, "abc"},
      {"the Esc key alone", "", {"\x1b", "d"}, "\x1b" "d"},
      {"an arrow key", "", {"\x1b[A"}, "\x1b[A"},
      {"an answer's ESC alone at the end of the wait", "\x1b", {"[5;1R", "x"}, "x"},
      {"an answer's ESC apart from the rest", "", {"\x1b", "[5;1R\x1b", "[5;2R", "x"}, "x"},
  };
  for (const auto& c : cases) {
    Remote();
    port.Feed(c.in_time);
    EXPECT_EQ(ChooseCallerCharset(kit, nullptr), "Caller's character set: CP437 (no answer from the terminal).");
    std::string keys;
    for (const std::string& bytes : c.later) {
      port.Feed(bytes);
      keys += KeysLeft();
    }
    EXPECT_EQ(keys, c.keys) << c.name;
    EXPECT_EQ(kit.caller_text.Charset(), CallerCharset::kCp437) << c.name;  // the choice stands
  }
}

TEST_F(CharsetChoiceTest, AnEscAloneWhileAnswersAreDueIsTheEscKeyAfterAMoment) {
  Remote();
  EXPECT_EQ(ChooseCallerCharset(kit, nullptr), "Caller's character set: CP437 (no answer from the terminal).");
  port.Feed("\x1b");
  const double fed = Elapsed();
  EXPECT_EQ(KeysLeft(), "");  // it may yet start an answer
  EXPECT_EQ(WaitKey(kit), 0x1B);
  const double waited = Elapsed() - fed;
  EXPECT_GE(waited, CharsetProbe::kLoneEscapeTicks / kTicksPerSecond - 0.06);
  EXPECT_LT(waited, 1.0);
}

TEST_F(CharsetChoiceTest, ASettingFixesTheSetWithoutAProbe) {
  struct {
    const char* setting;
    CallerCharset charset;
  } const cases[] = {{"cp437", CallerCharset::kCp437}, {"CP437", CallerCharset::kCp437},
                     {"utf8", CallerCharset::kUtf8},   {"UTF-8", CallerCharset::kUtf8}};
  for (const auto& c : cases) {
    kit.caller_text.SetCharset(c.charset == CallerCharset::kUtf8 ? CallerCharset::kCp437 : CallerCharset::kUtf8);
    Remote();
    port.Feed("x");
    ChooseCallerCharset(kit, c.setting);
    EXPECT_EQ(kit.caller_text.Charset(), c.charset) << c.setting;
    EXPECT_EQ(port.Sent(), "") << c.setting;
    EXPECT_EQ(KeysLeft(), "x") << c.setting;
  }
  for (const char* asks : {"auto", "", "latin1"}) EXPECT_EQ(FixedCharset(asks), std::nullopt) << asks;
}

TEST_F(CharsetChoiceTest, LocalModeHasNoCallerToAsk) {
  EXPECT_EQ(ChooseCallerCharset(kit, nullptr), "Caller's character set: none in local mode.");
  EXPECT_EQ(port.Sent(), "");
  EXPECT_EQ(idle_passes, 0);
}

TEST_F(CharsetChoiceTest, ASlowLineIsGivenALittleLonger) {
  EXPECT_EQ(ProbeWaitTicks(0), ProbeWaitTicks(1000000));  // about a second
  EXPECT_GE(ProbeWaitTicks(19200) / kTicksPerSecond, 1.0);
  EXPECT_LT(ProbeWaitTicks(19200) / kTicksPerSecond, 1.2);
  EXPECT_GT(ProbeWaitTicks(2400), ProbeWaitTicks(19200));
  EXPECT_GT(ProbeWaitTicks(300) / kTicksPerSecond, 3.0);  // 80 bytes on the line take 2.7 s
  EXPECT_LT(ProbeWaitTicks(300) / kTicksPerSecond, 4.5);
}

}  // namespace
}  // namespace ky
