/*
 * Tests the telnet codec by feeding it input cut into arbitrary reads and checking three results:
 * the plain data that comes out, the answers it queues for the peer (collected with TakeAnswers),
 * and whether it has decided to be on or off. A codec started on queues its option offers at once,
 * so the Opened helper takes them away and each case sees only the answers its own input caused. A
 * codec started with kAsk sends one question through Ask. It then turns on when any command comes
 * back, or off on NoAnswer or on input that cannot be telnet. Encode is checked for doubling 255
 * and for how CR goes out before and after binary is agreed.
 */
#include "platform/line/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ky {
namespace {

using Start = TelnetCodec::Start;
using namespace std::string_literals;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }
std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Feeds the reads one by one; returns the data that came out.
std::string DecodeReads(TelnetCodec& codec, const std::vector<std::string>& reads) {
  // Every read's data goes into one vector, so a command or CR cut by a read boundary has to be
  // held inside the codec between Decode calls, not here.
  std::vector<uint8_t> data;
  for (const std::string& read : reads) codec.Decode(Bytes(read), data);
  return Text(data);
}

// A codec that is on, with its opening offers already sent.
TelnetCodec Opened() {
  TelnetCodec codec(Start::kOn);
  // Drops the opening offers, so a test's later TakeAnswers holds only replies to its own input.
  codec.TakeAnswers();
  return codec;
}

// Five three-byte commands, fifteen bytes, in the exact order a codec started on queues them;
// whole strings are compared, so a change of order breaks these tests.
const std::string kOffers =
    "\xff\xfb\x01"   // WILL ECHO
    "\xff\xfb\x03"   // WILL SUPPRESS-GO-AHEAD
    "\xff\xfb\x00"s   // WILL BINARY
    "\xff\xfd\x00"s   // DO BINARY
    "\xff\xfd\x1f";  // DO NAWS

TEST(TelnetCodecTest, OffersItsOptionsAtOnceWhenOn) {
  TelnetCodec codec(Start::kOn);
  EXPECT_TRUE(codec.On());
  EXPECT_EQ(Text(codec.TakeAnswers()), kOffers);
  // TakeAnswers empties the queue: after one take nothing is left.
  EXPECT_FALSE(codec.HasAnswers());
}

TEST(TelnetCodecTest, TakesDataOutOfTheInputWhereverTheReadsSplitIt) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    // For example, "runs of 255" sends six and then two 255s, four pairs of IAC IAC, so four 255s
    // come out; a CR that ends a read yields only the CR, and the NUL or LF in the next read is
    // swallowed.
    std::string data;
  } cases[] = {
      {"plain data", {"hello"}, "hello"},
      {"IAC at the end of a read", {"ab\xff", "\xf1" "cd"}, "abcd"},
      {"IAC IAC in data", {"a\xff\xff" "b"}, "a\xff" "b"},
      {"IAC IAC split", {"a\xff", "\xff" "b"}, "a\xff" "b"},
      {"runs of 255", {std::string(6, '\xff'), std::string(2, '\xff')}, std::string(4, '\xff')},
      {"a negotiation between data", {"x\xff\xfd\x18y"}, "xy"},
      {"a negotiation over three reads", {"x\xff", "\xfb", "\x18y"}, "xy"},
      {"a subnegotiation over three reads", {"a\xff\xfa\x1f\x00"s, "\x50\x00\x18"s, "\xff\xf0" "b"}, "ab"},
      {"IAC IAC inside a subnegotiation", {"\xff\xfa\x1f\x00\xff\xff\x00\x18\xff\xf0z"s}, "z"},
      {"an over-long subnegotiation", {"\xff\xfa\x05" + std::string(500, 'q') + "\xff\xf0" "end"}, "end"},
      {"a command inside an unfinished subnegotiation", {"\xff\xfa\x18\x00vt\xff\xf1"s "data"}, "data"},
      {"CR NUL", {"y\r\0n"s}, "y\rn"},
      {"CR LF", {"y\r\nn"}, "y\rn"},
      {"CR at the end of a read, NUL after", {"y\r", std::string(1, '\0')}, "y\r"},
      {"CR at the end of a read, LF after", {"y\r", "\n"}, "y\r"},
      {"CR and other data", {"\rx\r\r"}, "\rx\r\r"},
      {"NUL and LF without CR", {"\n"s + '\0' + "a"}, "\n"s + '\0' + "a"},
      {"NOP, GA and AYT", {"a\xff\xf1" "b\xff\xf9" "c\xff\xf6"}, "abc"},
  };
  for (const Case& c : cases) {
    // A fresh codec for each case, so a command or CR left half-read by one case cannot change the
    // next.
    TelnetCodec codec = Opened();
    EXPECT_EQ(DecodeReads(codec, c.reads), c.data) << c.what;
  }
}

TEST(TelnetCodecTest, CrNulAndCrLfStayWhenThePeerSendsBinary) {
  TelnetCodec codec = Opened();
  // Once the peer says it sends binary, CR NUL and CR LF are data and pass whole.
  EXPECT_EQ(DecodeReads(codec, {"\xff\xfb\x00"s, "\r"s + '\0' + "\r\n"}), "\r"s + '\0' + "\r\n");
  // Opened already sent DO BINARY, so the peer's WILL BINARY is an answer, and an answer gets no
  // reply.
  EXPECT_FALSE(codec.HasAnswers());  // WILL BINARY answered our DO
}

TEST(TelnetCodecTest, KeepsTheWindowSizeAndTerminalName) {
  TelnetCodec codec = Opened();
  // Offer and size come over three reads; the size bytes 0,80 and 0,24 read as two 16-bit
  // big-endian numbers give 80 columns by 24 rows.
  EXPECT_EQ(DecodeReads(codec, {"\xff\xfb\x1f\xff\xfa\x1f\x00"s, "\x50\x00"s, "\x18\xff\xf0"}), "");
  EXPECT_EQ(codec.Peer(), (PeerTerminal{80, 24, ""}));
  // A window 255 wide comes with its 255 doubled.
  DecodeReads(codec, {"\xff\xfa\x1f\x00\xff\xff\x00\x32\xff\xf0"s});
  EXPECT_EQ(codec.Peer(), (PeerTerminal{255, 50, ""}));
  DecodeReads(codec, {"\xff\xfb\x18"});
  EXPECT_EQ(Text(codec.TakeAnswers()), "\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0");  // DO TTYPE, SEND
  DecodeReads(codec, {"\xff\xfa\x18\x00XTERM-256\x1b" "COLOR\xff\xf0"s});
  // The 0x1b byte in the middle of the name is dropped, so the name joins into one word.
  EXPECT_EQ(codec.Peer().name, "XTERM-256COLOR");  // control bytes are not kept
  // A size of the wrong length changes nothing.
  DecodeReads(codec, {"\xff\xfa\x1f\x00\x10\xff\xf0"s});
  EXPECT_EQ(codec.Peer().columns, 255);
}

TEST(TelnetCodecTest, AnswersEachRequestOnceAndNeverAnAnswer) {
  struct Case {
    const char* what;
    std::string from_peer;
    // A repeated request for a state already held gets nothing: in "the peer stops sending binary"
    // the first WONT turns binary off and is answered with DONT, the second finds it already off
    // and is not answered.
    std::string answers;
  } cases[] = {
      {"the peer agrees to all our offers", "\xff\xfd\x01\xff\xfd\x03\xff\xfd\x00\xff\xfb\x00\xff\xfb\x1f"s, ""},
      {"the peer refuses all our offers", "\xff\xfe\x01\xff\xfe\x03\xff\xfe\x00\xff\xfc\x00\xff\xfc\x1f"s, ""},
      {"an agreement repeated", "\xff\xfd\x01\xff\xfd\x01\xff\xfb\x00\xff\xfb\x00"s, ""},
      {"the peer offers to suppress go-ahead", "\xff\xfb\x03", "\xff\xfd\x03"},
      {"the peer offers to echo", "\xff\xfb\x01", "\xff\xfe\x01"},
      {"the peer offers line mode", "\xff\xfb\x22", "\xff\xfe\x22"},
      {"the peer asks for our window size", "\xff\xfd\x1f", "\xff\xfc\x1f"},
      {"the peer asks for an unknown option", "\xff\xfd\x63", "\xff\xfc\x63"},
      {"a refused option asked for twice", "\xff\xfd\x63\xff\xfd\x63", "\xff\xfc\x63\xff\xfc\x63"},
      {"an offer to refuse already refused", "\xff\xfc\x22", ""},
      {"the peer stops sending binary", "\xff\xfb\x00\xff\xfc\x00\xff\xfc\x00"s, "\xff\xfe\x00"s},
      {"the peer stops us echoing", "\xff\xfd\x01\xff\xfe\x01", "\xff\xfc\x01"},
      {"the peer asks again after refusing", "\xff\xfe\x01\xff\xfd\x01", "\xff\xfb\x01"},
  };
  for (const Case& c : cases) {
    TelnetCodec codec = Opened();
    EXPECT_EQ(DecodeReads(codec, {c.from_peer}), "") << c.what;
    EXPECT_EQ(Text(codec.TakeAnswers()), c.answers) << c.what;
  }
}

// Two ends that both start negotiating reach agreement and fall silent.
TEST(TelnetCodecTest, TwoEndsNegotiatingAtOnceDoNotLoop) {
  TelnetCodec door(Start::kOn);
  TelnetCodec other(Start::kOn);
  std::vector<uint8_t> data;
  int rounds = 0;
  // Runs while either end has something queued; the cap of ten rounds makes an endless negotiation
  // fail the test instead of hanging it.
  while ((door.HasAnswers() || other.HasAnswers()) && rounds < 10) {
    const std::vector<uint8_t> to_other = door.TakeAnswers();
    const std::vector<uint8_t> to_door = other.TakeAnswers();
    // Both ends take their answers before either decodes, so each round is a simultaneous exchange
    // like on a real line.
    other.Decode(to_other, data);
    door.Decode(to_door, data);
    ++rounds;
  }
  EXPECT_LE(rounds, 2);
  EXPECT_TRUE(data.empty());
  // Both send binary now: CR goes out bare.
  const TelnetCodec::Encoded cr = door.Encode('\r');
  EXPECT_EQ(cr.size, 1);
  EXPECT_EQ(cr.bytes[0], '\r');
}

TEST(TelnetCodecTest, EscapesTheOutput) {
  TelnetCodec codec = Opened();
  std::vector<uint8_t> wire;
  codec.Encode(Bytes("a\xff\xff\r\nb"), wire);
  // Each 255 becomes two and CR becomes CR NUL; the LF after the CR is kept as a separate byte,
  // giving CR NUL LF.
  EXPECT_EQ(Text(wire), "a\xff\xff\xff\xff\r\0\nb"s);  // before the peer accepts binary: CR NUL
  std::vector<uint8_t> ignored;
  // DO BINARY from the peer switches the output to binary; whatever answer it queues is not
  // checked here.
  codec.Decode(Bytes("\xff\xfd\x00"s), ignored);
  wire.clear();
  codec.Encode(Bytes("\xff\r\0"s), wire);
  // Now only the 255 is doubled; CR and NUL go out unchanged.
  EXPECT_EQ(Text(wire), "\xff\xff\r\0"s);
}

// Undecided, the codec asks once and decides on what comes back: bytes in,
// decision and bytes out, whichever way it goes.
TEST(TelnetCodecTest, DecidesOnTheAnswerToItsQuestion) {
  const std::string kQuestion = "\xff\xfd\x18"s;
  const std::string kSendType = "\xff\xfa\x18\x01\xff\xf0"s;  // SB TTYPE SEND
  enum Decision { kUndecided, kOn, kOff };
  struct Case {
    const char* what;
    std::vector<std::string> before_asking;
    std::vector<std::string> reads;
    bool silence;  // the wait ends: NoAnswer()
    Decision decision;
    std::string data;
    std::string answers;  // after the question
  } cases[] = {
      {"WILL TTYPE", {}, {"\xff\xfb\x18"}, false, kOn, "", kOffers + kSendType},
      {"WONT TTYPE", {}, {"\xff\xfc\x18"}, false, kOn, "", kOffers},
      {"any command", {}, {"\xff\xf1" "a"}, false, kOn, "a", kOffers},
      {"the answer split across reads", {}, {"\xff", "\xfb", "\x18" "k"}, false, kOn, "k", kOffers + kSendType},
      {"the answer among keys", {}, {"ab\xff\xfb\x18" "cd"}, false, kOn, "abcd", kOffers + kSendType},
      {"silence", {}, {}, true, kOff, "", ""},
      {"keys, then silence", {}, {"ab", "c\r"}, true, kOff, "abc\r", ""},
      {"not yet decided", {}, {"ab\r"}, false, kUndecided, "ab\r", ""},
      {"IAC typed by a plain caller", {}, {"\xff", "a"}, false, kOff, "\xff" "a", ""},
      {"two 255s typed, then silence", {}, {"x\xff\xff" "y"}, true, kOff, "x\xff\xff" "y", ""},
      {"a telnet client's 255, then its answer", {}, {"x\xff\xff" "y", "\xff\xfb\x18"}, false, kOn,
       "x\xff" "y", kOffers + kSendType},
      {"Enter as CR LF, then silence", {}, {"\r\n" "a"}, true, kOff, "\r\n" "a", ""},
      {"Enter as CR NUL, then the answer", {}, {"\r"s + '\0' + "a", "\xff\xfc\x18"}, false, kOn, "\ra", kOffers},
      {"the peer negotiated first", {"\xff\xfd\x01"}, {"k"}, false, kOn, "k", ""},
      {"a key first, then silence", {"k"}, {}, true, kOff, "k", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TelnetCodec codec(Start::kAsk);
    EXPECT_FALSE(codec.HasAnswers());
    // Input before Ask: a peer that negotiated first has already turned the codec on, so Ask sends
    // no question.
    std::string data = DecodeReads(codec, c.before_asking);
    const bool negotiated_first = codec.On();
    codec.TakeAnswers();  // the offers to a peer that negotiated first
    codec.Ask();
    // The second Ask queues nothing; only one question is ever sent.
    codec.Ask();  // asked once only
    EXPECT_EQ(Text(codec.TakeAnswers()), negotiated_first ? "" : kQuestion);
    EXPECT_EQ(codec.Asked(), !negotiated_first);
    data += DecodeReads(codec, c.reads);
    std::vector<uint8_t> rest;
    // NoAnswer hands back the bytes held while undecided; with the codec off they come out as
    // typed, so "two 255s typed, then silence" keeps both 255s.
    if (c.silence) codec.NoAnswer(rest);
    EXPECT_EQ(data + Text(rest), c.data);
    EXPECT_EQ(codec.Undecided(), c.decision == kUndecided);
    EXPECT_EQ(codec.On(), c.decision == kOn);
    EXPECT_EQ(codec.Off(), c.decision == kOff);
    // In "a telnet client's 255, then its answer" the held x, 255, 255, y are decoded as telnet
    // once WILL TTYPE arrives: the pair becomes one 255, and the answers are the offers followed
    // by SEND.
    EXPECT_EQ(Text(codec.TakeAnswers()), c.answers);
    // Off, or not yet known, the output is left as it is.
    EXPECT_EQ(codec.Encode(255).size, c.decision == kOn ? 2 : 1);
  }
}

// A peer that sends on and on without answering is no telnet client.
TEST(TelnetCodecTest, HoldsNoMoreThanItsLimitWhileUndecided) {
  TelnetCodec codec(Start::kAsk);
  codec.Ask();
  // Two 255s plus kUndecidedLimit bytes: two more than the limit, so the codec gives up, turns
  // off, and returns everything, both 255s included, unchanged.
  const std::string typed = "\xff\xff" + std::string(TelnetCodec::kUndecidedLimit, 'a');
  EXPECT_EQ(DecodeReads(codec, {typed}), typed);
  EXPECT_TRUE(codec.Off());
}

}  // namespace
}  // namespace ky
