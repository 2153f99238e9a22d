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
      // An ESC alone is the Esc key at once; the rest of an answer it
      // started is still no keys.
      {"an answer's ESC alone at the end of the wait", "\x1b", {"[5;1R", "x"}, "\x1b" "x"},
      {"an answer's ESC apart from the rest", "", {"\x1b", "[5;1R\x1b", "[5;2R", "x"}, "\x1b\x1b" "x"},
      {"the Esc key, then brackets", "", {"\x1b", "[5x"}, "\x1b[5x"},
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

TEST_F(CharsetChoiceTest, AnEscAloneAfterTheWaitIsTheEscKeyAtOnce) {
  Remote();
  EXPECT_EQ(ChooseCallerCharset(kit, nullptr), "Caller's character set: CP437 (no answer from the terminal).");
  port.Feed("\x1b");
  const double fed = Elapsed();
  EXPECT_EQ(WaitKey(kit), 0x1B);
  EXPECT_EQ(Elapsed(), fed);
}

// Answers are picked out for about a second after the wait; what comes
// later is taken as typed, and the start of an answer that never ends is
// typed once that second is over.
TEST_F(CharsetChoiceTest, AnswersArePickedOutOnlyWhileTheyMayBeLate) {
  const double late = CharsetProbe::kLateAnswerTicks / kTicksPerSecond;
  struct {
    const char* name;
    double after_wait;  // seconds after the wait's end
    std::string bytes;
    std::string keys;
  } const cases[] = {
      {"an answer in time", late - 0.1, "\x1b[12;5Ry", "y"},
      {"an answer too late is typed", late + 0.1, "\x1b[12;5Ry", "\x1b[12;5Ry"},
  };
  for (const auto& c : cases) {
    Remote();
    ChooseCallerCharset(kit, nullptr);
    const double end = Elapsed();
    At(end + c.after_wait, [&] { port.Feed(c.bytes); });
    std::string keys;
    while (keys.size() < c.keys.size()) keys += static_cast<char>(WaitKey(kit));
    EXPECT_EQ(keys, c.keys) << c.name;
    EXPECT_EQ(KeysLeft(), "") << c.name;
  }
  // An answer's start left alone: keys when the second is over, not before.
  Remote();
  ChooseCallerCharset(kit, nullptr);
  const double end = Elapsed();
  At(end + 0.2, [&] { port.Feed("\x1b[12;"); });
  std::string keys;
  while (keys.size() < 5) keys += static_cast<char>(WaitKey(kit));
  EXPECT_EQ(keys, "\x1b[12;");
  EXPECT_GE(Elapsed() - end, late - 0.06);
  EXPECT_LT(Elapsed() - end, late + 0.2);
}

// A caller who sends without end while the door asks: the door starts at
// the wait's end all the same, with a type-ahead buffer's worth of the
// first keys; a hang-up ends the wait at once.
TEST_F(CharsetChoiceTest, AFloodIsCutOffAtTheDeadline) {
  for (const bool hang_up : {false, true}) {
    Remote();
    port.SetCarrier(true);
    uint64_t fed = 0;
    port.OnPump([&] {
      port.Feed(std::string(1, static_cast<char>('a' + fed / 64 % 26)));  // 64 of each letter in turn
      if (++fed % 512 == 0) clock.AdvanceTicks(1);  // 9 kB/s
      if (hang_up && Elapsed() >= 0.3) port.SetCarrier(false);
    });
    const double start = Elapsed();
    EXPECT_EQ(ChooseCallerCharset(kit, nullptr), "Caller's character set: CP437 (no answer from the terminal).");
    const double took = Elapsed() - start;
    port.OnPump({});
    if (hang_up) {
      EXPECT_LT(took, 0.4);
      continue;
    }
    EXPECT_NEAR(took, ProbeWaitTicks(19200) / kTicksPerSecond, 0.06);
    kit.line.Queue()->FlushReceive();  // what the flood left on the line: only the kept keys remain
    const std::string keys = KeysLeft();
    ASSERT_EQ(keys.size(), CharsetProbe::kTypeAhead);
    EXPECT_EQ(keys.substr(0, 65), std::string(64, 'a') + "b");  // the first typed, in order
  }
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
