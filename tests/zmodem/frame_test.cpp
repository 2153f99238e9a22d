/*
 * Tests for the framing layer: CRC check values, the bytes FrameWriter produces for hex headers,
 * binary headers and data subpackets under each escaping mode, and how FrameReader turns a byte
 * stream back into events. Most tests write frames with a FrameWriter, feed the bytes (whole,
 * split, damaged or mixed with noise) to a FrameReader, and compare what a Recorder sink
 * collected. Recorder turns each callback into one text line, so a whole event sequence is checked
 * with a single equality. Subpacket payloads and bytes outside frames are kept in separate vectors
 * so they can be compared byte for byte.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zmodem/crc.h"
#include "zmodem/frame.h"
#include "zmodem/frame_reader.h"

namespace ky::zmodem {
namespace {

// Copies the characters without a terminating zero; embedded NULs survive only when the
// string_view is built with an explicit length, as in HexHeaderWithDataSkipsItsLineEnd.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Records what the reader reports, one line per event.
class Recorder final : public FrameSink {
 public:
  void OnHeader(const Header& h, HeaderForm form) override {
    events.push_back("header " + std::to_string(h.type) + " " + std::to_string(h.Position()) + " " +
                     std::to_string(static_cast<int>(form)));
  }
  void OnBadHeader() override { events.push_back("bad header"); }
  // The frame end is printed as a character; the expectations show kZcrce as 'h', kZcrcg as 'i',
  // kZcrcq as 'j' and kZcrcw as 'k'.
  void OnSubpacket(std::span<const uint8_t> data, uint8_t end) override {
    subpackets.emplace_back(data.begin(), data.end());
    events.push_back("subpacket " + std::to_string(data.size()) + " " + std::string(1, static_cast<char>(end)));
  }
  void OnBadSubpacket() override { events.push_back("bad subpacket"); }
  void OnStrayFrameEnd(uint8_t end) override { events.push_back("stray " + std::string(1, static_cast<char>(end))); }
  void OnCancel() override { events.push_back("cancel"); }
  // Collects bytes outside any frame, such as the "OO" a sender writes at the end.
  void OnOtherByte(uint8_t b) override { others.push_back(b); }

  std::vector<std::string> events;
  std::vector<std::vector<uint8_t>> subpackets;
  std::vector<uint8_t> others;
};

// "123456789" is the usual CRC check input; the split case passes the CRC of the first four bytes
// as the starting value for the rest.
TEST(CrcTest, CheckValues) {
  const auto check = Bytes("123456789");
  EXPECT_EQ(Crc16(check), 0x31C3);
  EXPECT_EQ(Crc32(check), 0xCBF43926u);
  // Continuing a CRC over a split input gives the same result.
  EXPECT_EQ(Crc32(std::span(check).subspan(4), Crc32(std::span(check).first(4))), 0xCBF43926u);
}

// A hex header is "**", ZDLE and 'B', then the type, the four header bytes and the CRC as 14 hex
// digits, then CR LF and XON; for ZRQINIT at position 0 every digit is zero.
TEST(FrameWriterTest, HexHeaderLayout) {
  FrameWriter writer;
  std::vector<uint8_t> out;
  writer.AppendHexHeader(out, Header::AtPosition(kZrqinit, 0));
  EXPECT_EQ(out, Bytes("**\x18" "B00000000000000\r\n\x11"));
  out.clear();
  // ZACK and ZFIN carry no XON; digits are lower case.
  writer.AppendHexHeader(out, Header::AtPosition(kZack, 0xABCDEF01));
  const std::string text(out.begin(), out.end());
  // Type 03, then the position 0xABCDEF01 low byte first as "01efcdab".
  EXPECT_EQ(text.substr(0, 14), "**\x18" "B0301efcdab");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(FrameWriterTest, FlagsSitInTheRightBytes) {
  // Zf0 and Zf1 must return what WithFlags stored while data[0] stays zero, so the flags do not
  // land in the first byte.
  const Header h = Header::WithFlags(kZrinit, kCanFdx | kCanFc32, 7);
  EXPECT_EQ(h.Zf0(), kCanFdx | kCanFc32);
  EXPECT_EQ(h.Zf1(), 7);
  EXPECT_EQ(h.data[0], 0);  // ZP0: buffer size low byte
}

TEST(FrameWriterTest, EscapesTheUsualSetAndCrAfterAt) {
  FrameWriter writer;
  std::vector<uint8_t> out;
  // ZDLE, DLE, XON and XOFF, each also with its high bit set, plain bytes, and a CR both after 'a'
  // and after '@'.
  const std::vector<uint8_t> data = {0x18, 0x10, 0x90, 0x11, 0x91, 0x13, 0x93, 'a', '\r', '@', '\r', 0x00, 0x98};
  writer.AppendSubpacket(out, data, kZcrce, false);
  // Escaped bytes become ZDLE and the byte XOR 0x40 (0x18 gives 'X', 0x90 gives 0xD0); the CR
  // after '@' becomes ZDLE 'M' while the CR after 'a', 0x00 and 0x98 stay raw.
  const std::vector<uint8_t> want_prefix = {0x18, 'X', 0x18, 0x50, 0x18, 0xD0, 0x18, 0x51, 0x18, 0xD1, 0x18, 0x53,
                                            0x18, 0xD3, 'a', '\r', '@', 0x18, 'M', 0x00, 0x98, 0x18, kZcrce};
  // Only the prefix is compared, because the CRC bytes follow the frame end.
  ASSERT_GE(out.size(), want_prefix.size());
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(want_prefix.size())), want_prefix);
}

// What each escaping makes of every byte value: the byte itself or ZDLE
// and its escape, nothing a relay could change left raw anywhere in the
// frame, and the reader gives the byte back.
TEST(EscapingTest, EveryByteValueEncodesAsItsEscapingSaysAndDecodesBack) {
  // True when bits 5 and 6 are both clear, i.e. 0x00–0x1F and 0x80–0x9F.
  auto is_control = [](int b) { return (b & 0x60) == 0; };
  struct Case {
    const char* what;
    Escaping escaping;
    std::function<bool(int)> escaped;  // which bytes go out as ZDLE and an escape
  };
  const Case cases[] = {
      {"usual", Escaping::kUsual,
       [](int b) { return b == kZdle || (b & 0x7F) == 0x10 || (b & 0x7F) == kXon || (b & 0x7F) == kXoff; }},
      {"controls", Escaping::kControls, is_control},
      {"all", Escaping::kAll, [&](int b) { return is_control(b) || b == 0x7F || b == 0xFF; }},
  };
  for (const Case& c : cases) {
    for (int value = 0; value < 256; ++value) {
      SCOPED_TRACE(std::string(c.what) + " byte " + std::to_string(value));
      const auto v = static_cast<uint8_t>(value);
      FrameWriter writer;
      writer.SetEscaping(c.escaping);
      std::vector<uint8_t> out;
      // Multiplying by 0x01010101 repeats the byte in all four position bytes, so the header
      // carries the same value as the data.
      writer.AppendBinaryHeader(out, Header::AtPosition(kZdata, v * 0x01010101u), true);
      const size_t data_at = out.size();
      writer.AppendSubpacket(out, std::vector<uint8_t>{v}, kZcrcw, true);
      // 0x7F and 0xFF escape to ZRUB0 and ZRUB1; any other escaped byte goes as ZDLE and the byte
      // XOR 0x40, e.g. 0x01 under kControls becomes ZDLE 0x41.
      const std::vector<uint8_t> want =
          !c.escaped(value) ? std::vector<uint8_t>{v}
                            : std::vector<uint8_t>{kZdle, v == 0x7F   ? kZrub0
                                                          : v == 0xFF ? kZrub1
                                                                      : static_cast<uint8_t>(v ^ 0x40)};
      EXPECT_EQ(std::vector<uint8_t>(out.begin() + static_cast<long>(data_at),
                                     out.begin() + static_cast<long>(data_at + want.size())),
                want);
      // For the two wider modes, no byte that the mode escapes may appear raw anywhere in the
      // output, header and CRC included.
      if (c.escaping != Escaping::kUsual) {
        for (size_t i = 0; i < out.size(); ++i) {
          if (out[i] == kZdle) continue;
          EXPECT_FALSE(c.escaped(out[i])) << "raw " << int{out[i]} << " at " << i;
        }
      }
      Recorder rec;
      FrameReader reader;
      reader.Feed(out, rec);
      // Form 2 is a binary header with a 32-bit CRC, and 'k' is the ZCRCW end.
      EXPECT_EQ(rec.events, (std::vector<std::string>{"header 10 " + std::to_string(v * 0x01010101u) + " 2",
                                                      "subpacket 1 k"}));
      ASSERT_EQ(rec.subpackets.size(), 1u);
      EXPECT_EQ(rec.subpackets[0], std::vector<uint8_t>{v});
    }
  }
}

// Hex headers end CR LF, or with everything escaped CR and LF with its high
// bit (as lrzsz ends them), so that no LF goes out; XON follows but after
// ZACK and ZFIN.
TEST(EscapingTest, HexHeaderEnds) {
  struct Case {
    Escaping escaping;
    uint8_t type;
    std::string_view end;
  };
  // With everything escaped, the LF carries its high bit (0x8A); ZACK gets no XON in any mode.
  const Case cases[] = {
      {Escaping::kUsual, kZrinit, "\r\n\x11"},
      {Escaping::kControls, kZrpos, "\r\n\x11"},
      {Escaping::kAll, kZrinit, "\r\x8a\x11"},
      {Escaping::kAll, kZack, "\r\x8a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.type});
    FrameWriter writer;
    writer.SetEscaping(c.escaping);
    std::vector<uint8_t> out;
    writer.AppendHexHeader(out, Header::AtPosition(c.type, 0));
    ASSERT_GE(out.size(), c.end.size());
    EXPECT_EQ(std::string(out.end() - static_cast<long>(c.end.size()), out.end()), c.end);
    Recorder rec;
    FrameReader reader;
    reader.Feed(out, rec);
    // The reader takes either line end as a complete hex header (form 0).
    EXPECT_EQ(rec.events, std::vector<std::string>{"header " + std::to_string(c.type) + " 0 0"});
  }
}

struct FormCase {
  bool hex;
  bool crc32;
};

class RoundTripTest : public ::testing::TestWithParam<FormCase> {};

// Runs once for each of the three header forms; the subpackets use a 32-bit CRC only after a
// binary CRC-32 header, and the empty one checks that a zero-length payload still decodes.
TEST_P(RoundTripTest, HeaderAndSubpacketsSurviveEveryByteValue) {
  const auto [hex, crc32] = GetParam();
  FrameWriter writer;
  std::vector<uint8_t> out;
  // 0x18111318 puts ZDLE, XON and XOFF into the position bytes.
  const Header header = Header::AtPosition(kZdata, 0x18111318);  // escapable bytes in the position
  if (hex) {
    writer.AppendHexHeader(out, header);
  } else {
    writer.AppendBinaryHeader(out, header, crc32);
  }
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  writer.AppendSubpacket(out, all, kZcrcg, crc32 && !hex);
  writer.AppendSubpacket(out, {}, kZcrcq, crc32 && !hex);
  writer.AppendSubpacket(out, all, kZcrce, crc32 && !hex);

  Recorder rec;
  FrameReader reader;
  reader.Feed(out, rec);
  const int form = hex ? 0 : (crc32 ? 2 : 1);
  const std::vector<std::string> want = {"header 10 " + std::to_string(0x18111318u) + " " + std::to_string(form), "subpacket 256 i",
                                         "subpacket 0 j", "subpacket 256 h"};
  EXPECT_EQ(rec.events, want);
  EXPECT_EQ(rec.subpackets[0], all);
}

// For every split point, the first part may report the header but never the subpacket, and the
// rest completes the frame, so the reader keeps its state between Feed calls.
TEST_P(RoundTripTest, EveryTruncationWaitsAndTheRestCompletesIt) {
  const auto [hex, crc32] = GetParam();
  FrameWriter writer;
  std::vector<uint8_t> frame;
  const Header header = Header::AtPosition(kZdata, 1234);
  if (hex) {
    writer.AppendHexHeader(frame, header);
  } else {
    writer.AppendBinaryHeader(frame, header, crc32);
  }
  writer.AppendSubpacket(frame, Bytes("some \x18 data\x11"), kZcrcw, crc32 && !hex);
  for (size_t cut = 0; cut <= frame.size(); ++cut) {
    Recorder rec;
    FrameReader reader;
    reader.Feed(std::span(frame).first(cut), rec);
    const size_t before = rec.events.size();
    reader.Feed(std::span(frame).subspan(cut), rec);
    // Exactly two events in all: a partial frame must not produce a bad-header or bad-subpacket
    // event.
    ASSERT_EQ(rec.events.size(), 2u) << "cut at " << cut;
    if (cut < frame.size()) {
      EXPECT_LE(before, 1u) << "cut at " << cut;
    }
    EXPECT_EQ(rec.events[1], "subpacket 12 k");
  }
}

// Flips each bit of each byte in turn; the reader may reject the damaged frame, but any subpacket
// it reports must equal the payload.
TEST_P(RoundTripTest, NoSingleByteDamageGoesUnnoticed) {
  const auto [hex, crc32] = GetParam();
  FrameWriter writer;
  std::vector<uint8_t> frame;
  if (hex) {
    writer.AppendHexHeader(frame, Header::AtPosition(kZdata, 77));
  } else {
    writer.AppendBinaryHeader(frame, Header::AtPosition(kZdata, 77), crc32);
  }
  const auto payload = Bytes("the orders for turn 12 \x01\x02\x03");
  writer.AppendSubpacket(frame, payload, kZcrcw, crc32 && !hex);
  for (size_t at = 0; at < frame.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      auto damaged = frame;
      damaged[at] ^= static_cast<uint8_t>(1 << bit);
      Recorder rec;
      FrameReader reader;
      reader.Feed(damaged, rec);
      for (const auto& got : rec.subpackets) EXPECT_EQ(got, payload) << "byte " << at << " bit " << bit;
      for (const auto& e : rec.events) {
        if (e.starts_with("header")) {
          // The type and position must match; the trailing form digit is not checked.
          EXPECT_EQ(e.substr(0, 13), "header 10 77 ") << "byte " << at;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, RoundTripTest,
                         ::testing::Values(FormCase{true, false}, FormCase{false, false}, FormCase{false, true}));

// 8192 data bytes is the largest subpacket accepted; 8193 is reported as a bad subpacket.
TEST(FrameReaderTest, SubpacketsUpTo8192BytesOnly) {
  for (const size_t size : {size_t{8192}, size_t{8193}}) {
    FrameWriter writer;
    std::vector<uint8_t> out;
    writer.AppendBinaryHeader(out, Header::AtPosition(kZdata, 0), true);
    writer.AppendSubpacket(out, std::vector<uint8_t>(size, 'x'), kZcrcw, true);
    Recorder rec;
    FrameReader reader;
    reader.Feed(out, rec);
    ASSERT_GE(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[1], size == 8192 ? "subpacket 8192 k" : "bad subpacket");
  }
}

// The 'x' breaks the run of four CANs, so nothing is reported; five in a row give exactly one
// cancel.
TEST(FrameReaderTest, FiveCansCancelFourDoNot) {
  Recorder rec;
  FrameReader reader;
  reader.Feed(Bytes("\x18\x18\x18\x18x"), rec);
  EXPECT_TRUE(rec.events.empty());
  reader.Feed(Bytes("\x18\x18\x18\x18\x18"), rec);
  EXPECT_EQ(rec.events, std::vector<std::string>{"cancel"});
  // Also in the middle of a data subpacket.
  FrameWriter writer;
  std::vector<uint8_t> out;
  writer.AppendBinaryHeader(out, Header::AtPosition(kZdata, 0), true);
  // Raw bytes after a binary data header: two data bytes, then five CANs inside the subpacket,
  // then two more bytes.
  out.insert(out.end(), {'a', 'b', 0x18, 0x18, 0x18, 0x18, 0x18, 0x08, 0x08});
  Recorder rec2;
  reader.Feed(out, rec2);
  EXPECT_EQ(rec2.events.back(), "cancel");
}

// XON and 0x93 are inserted after every byte, even inside ZDLE pairs and CRCs, and the events must
// be unchanged (form 1: binary with a 16-bit CRC).
TEST(FrameReaderTest, FlowControlBytesInsideFramesAreIgnored) {
  FrameWriter writer;
  std::vector<uint8_t> out;
  writer.AppendBinaryHeader(out, Header::AtPosition(kZdata, 5), false);
  writer.AppendSubpacket(out, Bytes("abc"), kZcrce, false);
  std::vector<uint8_t> noisy;
  for (uint8_t b : out) {
    noisy.push_back(b);
    noisy.push_back(kXon);
    noisy.push_back(0x93);
  }
  Recorder rec;
  FrameReader reader;
  reader.Feed(noisy, rec);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"header 10 5 1", "subpacket 3 h"}));
}

// The line end of a hex header that data follows, as peers write it and as
// relays change it (LF into CR LF, CR into CR LF), is no part of the data.
TEST(FrameReaderTest, HexHeaderWithDataSkipsItsLineEnd) {
  // Line ends as writers produce them and as relays alter them; the empty one is a header with no
  // line end at all.
  for (const std::string_view end :
       {"\r\n\x11", "\r\n", "\n", "\r\x8a", "\r\r\n\x11", "\r\r\x8a", "\r\n\n", "\r\n\x8a", ""}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(end)));
    FrameWriter writer;
    std::vector<uint8_t> out;
    writer.AppendHexHeader(out, Header::AtPosition(kZfile, 0));
    while (out.back() != '\r') out.pop_back();
    out.pop_back();
    out.insert(out.end(), end.begin(), end.end());
    // An 8-byte payload with embedded NULs, so the length is given explicitly.
    writer.AppendSubpacket(out, Bytes(std::string_view("name\0" "12\0", 8)), kZcrcw, false);
    Recorder rec;
    FrameReader reader;
    reader.Feed(out, rec);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"header 4 0 0", "subpacket 8 k"}));
  }
}

// "OO" outside a frame goes to OnOtherByte, and ZDLE 'k' outside a subpacket is reported as a
// stray frame end.
TEST(FrameReaderTest, StrayFrameEndAndOtherBytes) {
  Recorder rec;
  FrameReader reader;
  reader.Feed(Bytes("OO\x18k"), rec);
  EXPECT_EQ(rec.events, std::vector<std::string>{"stray k"});
  EXPECT_EQ(rec.others, Bytes("OO"));
}

// The "**" ZDLE start spoiled by junk yields one bad header, the other leading bytes are skipped
// silently, and the real header that follows still decodes.
TEST(FrameReaderTest, GarbageBeforeAHeaderIsSkipped) {
  FrameWriter writer;
  std::vector<uint8_t> out = Bytes("rz\r*x**\x18Zjunk");
  writer.AppendHexHeader(out, Header::AtPosition(kZrqinit, 0));
  Recorder rec;
  FrameReader reader;
  reader.Feed(out, rec);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"bad header", "header 0 0 0"}));
}

}  // namespace
}  // namespace ky::zmodem
