// The telnet question at start-up, on an undecided telnet layer: it rides on
// the character-set probe's wait, and the answer (or silence) decides.
#include <gtest/gtest.h>

#include <memory>

#include "doorkit/charset_choice.h"
#include "doorkit/charset_probe.h"
#include "doorkit/telnet_choice.h"
#include "kit_fixture.h"
#include "platform/line/telnet_stream.h"

namespace ky {
namespace {

using namespace std::string_literals;

const std::string kQuestion = "\xff\xfd\x18"s;
const std::string kWillType = "\xff\xfb\x18"s;
const std::string kUtf8Answers = "\x1b[5;1R\x1b[5;2R";
// A terminal that shows bytes as they are: typed 255s stay 255.
const std::string kCp437Answers = "\x1b[5;1R\x1b[5;3R";

// An undecided telnet layer on an in-memory device, built before the kit.
struct UndecidedLayer {
  UndecidedLayer() : UndecidedLayer(std::make_unique<MemoryPort>()) {}
  explicit UndecidedLayer(std::unique_ptr<MemoryPort> owned)
      : device(owned.get()), layer(std::move(owned), TelnetCodec::Start::kAsk) {}
  MemoryPort* device;  // owned by the layer
  TelnetStream layer;
};

struct Case {
  const char* what;
  const char* charset;  // KYDOOR_CHARSET
  std::string early;    // waiting before the door asks
  std::string fed;      // arriving a tenth of a second after
  const char* said;
  CallerCharset chosen;
  std::string keys;
  bool whole_wait;
};

const Case kCases[] = {
    {"a telnet client", nullptr, "", kWillType + kUtf8Answers, "telnet on (the caller's program answered)",
     CallerCharset::kUtf8, "", false},
    {"a telnet client's answer among keys", nullptr, "", "k" + kWillType + "\xff\xff" + kCp437Answers,
     "telnet on (the caller's program answered)", CallerCharset::kCp437, "k\xff", false},
    {"a client that negotiated as it connected", nullptr, "\xff\xfd\x01", kUtf8Answers,
     "telnet on (the caller's program negotiated)", CallerCharset::kUtf8, "", false},
    {"a plain terminal", nullptr, "", kUtf8Answers, "telnet off (no answer)", CallerCharset::kUtf8, "", false},
    {"a plain terminal's 255s before its answers", nullptr, "", "\xff\xff" + kCp437Answers + "k",
     "telnet off (no answer)", CallerCharset::kCp437, "\xff\xff" "k", true},
    {"a plain terminal's Enter as CR LF before its answers", nullptr, "", "\r\n" + kUtf8Answers,
     "telnet off (no answer)", CallerCharset::kUtf8, "\r\n", true},
    {"silence", nullptr, "", "", "telnet off (no answer)", CallerCharset::kCp437, "", true},
    // With the set fixed the probe still carries the question, its verdict unused.
    {"a telnet client, the set fixed", "utf8", "", "a" + kWillType + kCp437Answers,
     "telnet on (the caller's program answered)", CallerCharset::kUtf8, "a", false},
    {"a plain terminal, the set fixed", "cp437", "", "a" + kUtf8Answers, "telnet off (no answer)",
     CallerCharset::kCp437, "a", false},
};

class TelnetQuestionTest : protected UndecidedLayer,
                           public testing::KitTest,
                           public ::testing::WithParamInterface<Case> {
 protected:
  TelnetQuestionTest() : KitTest(&layer) {
    device->BeforeSent([this] { line.HandOn(); });
    kit.caller.Place.kind = CallerPlace::Kind::kDescriptor;
    Remote();
  }
  std::string KeysLeft() {
    std::string keys;
    while (kit.caller_text.KeyReady()) keys += static_cast<char>(kit.caller_text.ReadKey());
    return keys;
  }
};

TEST_P(TelnetQuestionTest, TheAnswerOrSilenceDecides) {
  const Case& c = GetParam();
  SCOPED_TRACE(c.what);
  device->Feed(c.early);
  At(0.1, [&] { device->Feed(c.fed); });
  ChooseCallerCharset(kit, c.charset);
  EXPECT_EQ(TelnetText(TelnetSetting::kAuto, kit.caller, layer.Telnet()), c.said);
  EXPECT_EQ(kit.caller_text.Charset(), c.chosen);
  EXPECT_EQ(KeysLeft(), c.keys);
  // The question rides on the probe: no wait of its own, and silence costs
  // no more than the probe's own wait.
  if (c.whole_wait) {
    EXPECT_NEAR(Elapsed(), ProbeWaitTicks(19200) / kTicksPerSecond, 0.06);
  } else {
    EXPECT_LT(Elapsed(), 0.2);
  }
  const std::string sent = device->Sent();
  const std::string request(CharsetProbe::kRequest);
  if (c.early.empty()) {
    EXPECT_EQ(sent.substr(0, kQuestion.size() + request.size()), kQuestion + request);  // right before the request
  } else {
    EXPECT_EQ(sent.find(kQuestion), std::string::npos);  // nothing asked
  }
  // Off, nothing but the question was ever a telnet byte.
  if (layer.Telnet() == LineTelnet::kOff) {
    EXPECT_EQ(sent, kQuestion + request + std::string(CharsetProbe::kErase));
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, TelnetQuestionTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

// What the sysop reads about the line, for every way it was decided.
TEST(TelnetTextTest, SaysWhetherTelnetIsOnAndWhy) {
  struct TextCase {
    TelnetSetting setting;
    CallerPlace::Kind kind;
    bool serial_device;
    LineTelnet line;
    const char* said;
  } const cases[] = {
      {TelnetSetting::kOn, CallerPlace::Kind::kStandardStreams, false, LineTelnet::kOn, "telnet on (KYDOOR_TELNET)"},
      {TelnetSetting::kOn, CallerPlace::Kind::kComPort, false, LineTelnet::kOn, "telnet on (KYDOOR_TELNET)"},
      {TelnetSetting::kOff, CallerPlace::Kind::kDescriptor, false, LineTelnet::kNone, "telnet off (KYDOOR_TELNET)"},
      {TelnetSetting::kAuto, CallerPlace::Kind::kComPort, false, LineTelnet::kNone, "telnet off (serial line)"},
      {TelnetSetting::kAuto, CallerPlace::Kind::kDescriptor, true, LineTelnet::kNone, "telnet off (serial line)"},
      {TelnetSetting::kAuto, CallerPlace::Kind::kDescriptor, false, LineTelnet::kAnswered,
       "telnet on (the caller's program answered)"},
      {TelnetSetting::kAuto, CallerPlace::Kind::kLineAddress, false, LineTelnet::kOn,
       "telnet on (the caller's program negotiated)"},
      {TelnetSetting::kAuto, CallerPlace::Kind::kStandardStreams, false, LineTelnet::kOff, "telnet off (no answer)"},
      {TelnetSetting::kAuto, CallerPlace::Kind::kLocal, false, LineTelnet::kNone, ""},
  };
  for (const TextCase& c : cases) {
    CallerInfo caller;
    caller.Place.kind = c.kind;
    caller.Place.serial_device = c.serial_device;
    caller.LocalMode = c.kind == CallerPlace::Kind::kLocal;
    EXPECT_EQ(TelnetText(c.setting, caller, c.line), c.said);
  }
}

}  // namespace
}  // namespace ky
