#include "platform/console/ansi_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ky {
namespace {

// Writes events as text: printed runs in quotes (runs of consecutive events
// joined), controls as ^X, escape
// sequences as "ESC" + intermediate + final, control sequences as
// "CSI" + marker + parameters (empty ones blank) + intermediate + final.
class EventRecorder final : public AnsiSink {
 public:
  void OnEvent(const AnsiEvent& e) override {
    if (e.kind == AnsiEvent::Kind::kPrint) {
      if (!in_print_) Separate(), text_ += '\'';
      if (in_print_) text_.pop_back();
      text_ += e.text;
      text_ += '\'';
      in_print_ = true;
      ++print_events_;
      return;
    }
    Separate();
    in_print_ = false;
    switch (e.kind) {
      case AnsiEvent::Kind::kControl:
        text_ += '^';
        text_ += static_cast<char>(e.byte + 64);
        break;
      case AnsiEvent::Kind::kEscape:
        text_ += "ESC";
        if (e.intermediate) text_ += static_cast<char>(e.intermediate);
        text_ += static_cast<char>(e.byte);
        break;
      case AnsiEvent::Kind::kCsi:
        text_ += "CSI";
        if (e.private_marker) text_ += static_cast<char>(e.private_marker);
        for (int i = 0; i < e.param_count; ++i) {
          if (i > 0) text_ += ';';
          if (e.params[i] != AnsiEvent::kDefault) text_ += std::to_string(e.params[i]);
        }
        if (e.intermediate) text_ += static_cast<char>(e.intermediate);
        text_ += static_cast<char>(e.byte);
        break;
      case AnsiEvent::Kind::kPrint:
        break;
    }
  }
  const std::string& Text() const { return text_; }
  int PrintEvents() const { return print_events_; }

 private:
  void Separate() {
    if (!text_.empty()) text_ += ' ';
  }
  std::string text_;
  bool in_print_ = false;
  int print_events_ = 0;
};

std::string Parse(std::string_view bytes) {
  AnsiParser parser;
  EventRecorder recorder;
  parser.Feed(bytes, recorder);
  return recorder.Text();
}

struct ParserCase {
  std::string bytes;
  std::string events;
};

const ParserCase kCases[] = {
    {"Hello", "'Hello'"},
    {"a\r\nb", "'a' ^M ^J 'b'"},
    {"\x07\x08\x09\x0c", "^G ^H ^I ^L"},
    {"\x1b[m", "CSIm"},
    {"\x1b[0m", "CSI0m"},
    {"\x1b[1;31;44m", "CSI1;31;44m"},
    {"\x1b[;5m", "CSI;5m"},
    {"\x1b[1;m", "CSI1;m"},
    {"\x1b[12;40H", "CSI12;40H"},
    {"\x1b[2J\x1b[K", "CSI2J CSIK"},
    {"\x1b[s\x1b[u", "CSIs CSIu"},
    {"\x1b[?25l", "CSI?25l"},
    {"\x1b[=7h", "CSI=7h"},
    {"\x1b[99999999A", "CSI9999A"},                                     // parameters are capped
    {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18m",                // extra parameters dropped
     "CSI1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16m"},
    {"\x1b[1 q", "CSI1 q"},                                              // intermediate byte
    {"\x1b[1;2:3m" "x", "'x'"},                                          // sub-parameters: ignored to the end
    {"\x1b[1;?2m" "x", "'x'"},                                           // marker in the middle: ignored
    {"\x1b[1 2m" "x", "'x'"},                                            // parameter after intermediate
    {"\x1b[1\r2A", "^M CSI12A"},                                         // controls run inside a sequence
    {"\x1b[1\x18" "A", "'A'"},                                           // CAN abandons a sequence
    {"\x1b[1\x1a" "A", "'A'"},                                           // so does SUB
    {"\x1b[1\x1b[2A", "CSI2A"},                                          // ESC restarts
    {"\x1b" "7\x1b" "8", "ESC7 ESC8"},
    {"\x1b(B", "ESC(B"},
    {"\x1b\x1b[A", "CSIA"},
    {"\x1b]0;title\x07" "x", "'x'"},                                     // OSC to BEL
    {"\x1b]0;title\x1b\\" "x", "'x'"},                                   // OSC to ST
    {"\x1bPdata\x1b[1m", "CSI1m"},                                       // a string cut by a new sequence
    // A control string holds at most 256 bytes: what follows a stray ESC ] shows again.
    {"\x1b]" + std::string(255, 'x') + "\x07" "ok", "'ok'"},
    {"\x1b]" + std::string(256, 'x') + "\x1b\\" "ok", "'ok'"},
    {"a\x1b]" + std::string(256, 'x') + "Score 12", "'aScore 12'"},
    {"\x1bP" + std::string(300, 'x') + "\r\n", "'" + std::string(44, 'x') + "' ^M ^J"},
    {"\x1b_apc\x18" "x", "'x'"},
    {"\xb0\xb1\xb2\xdb\x9b", "'\xb0\xb1\xb2\xdb\x9b'"},                  // CP437 glyphs, no 8-bit CSI
    {"\x7f", "'\x7f'"},
    {"\x1b[1\x7f\xc4m", "CSI1m"},                                        // DEL and high bytes ignored inside
    {"\x1b[", ""},                                                       // unfinished: nothing yet
};

TEST(AnsiParser, TurnsBytesIntoEvents) {
  for (const ParserCase& c : kCases) EXPECT_EQ(Parse(c.bytes), c.events) << "bytes: " << c.bytes;
}

TEST(AnsiParser, SequenceSplitAtEveryByteGivesTheSameEvents) {
  for (const ParserCase& c : kCases) {
    for (size_t split = 0; split <= c.bytes.size(); ++split) {
      AnsiParser parser;
      EventRecorder recorder;
      parser.Feed(std::string_view(c.bytes).substr(0, split), recorder);
      parser.Feed(std::string_view(c.bytes).substr(split), recorder);
      EXPECT_EQ(recorder.Text(), c.events) << "bytes: " << c.bytes << " split at " << split;
    }
  }
}

TEST(AnsiParser, StateCarriesAcrossManyWrites) {
  AnsiParser parser;
  EventRecorder recorder;
  for (char byte : std::string("\x1b[1;33mOK\x1b[0m")) parser.Feed(std::string_view(&byte, 1), recorder);
  EXPECT_EQ(recorder.Text(), "CSI1;33m 'OK' CSI0m");
}

TEST(AnsiParser, PrintableRunsArriveWhole) {
  struct Case {
    std::vector<std::string> writes;
    int print_events;
  };
  const Case cases[] = {
      {{"Kyran Stars \xb0\xb1\xb2"}, 1},
      {{"Turn 12\r\n", "Empire 3\r\n"}, 2},
      {{"a\x1b[1mb\x1b[0mc"}, 3},
      {{"\x1b]" + std::string(300, 'x') + "\r"}, 1},  // the part after a cut-off string is one run
      {{"Sco", "re"}, 2},                              // a run ends with its write
  };
  for (const Case& c : cases) {
    AnsiParser parser;
    EventRecorder recorder;
    for (const std::string& write : c.writes) parser.Feed(write, recorder);
    EXPECT_EQ(recorder.PrintEvents(), c.print_events) << recorder.Text();
  }
}

TEST(AnsiEvent, ParamFallsBackWhenMissingOrEmpty) {
  AnsiEvent e;
  e.param_count = 2;
  e.params = {AnsiEvent::kDefault, 5};
  EXPECT_EQ(e.Param(0, 1), 1);
  EXPECT_EQ(e.Param(1, 1), 5);
  EXPECT_EQ(e.Param(2, 1), 1);
}

}  // namespace
}  // namespace ky
