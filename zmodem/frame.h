#pragma once
// Zmodem frames on the wire: the constants, the 5-byte header and how
// headers and data subpackets are written (ZDLE escaping, CRCs).
//
// Header, raw form: TYPE then four data bytes d0..d3. As a position d0 is
// the least significant byte (P0..P3); as flags d3 is ZF0, d2 ZF1, d1 ZF2,
// d0 ZF3.
//   hex:       ZPAD ZPAD ZDLE 'B', TYPE d0 d1 d2 d3 as lower-case hex pairs,
//              CRC-16 as two hex pairs (high byte first), CR LF (CR 0x8A
//              when everything is escaped), then XON except after ZACK and ZFIN.
//   binary 16: ZPAD ZDLE 'A', TYPE d0..d3 and CRC-16 (high byte first), escaped.
//   binary 32: ZPAD ZDLE 'C', TYPE d0..d3 and CRC-32 (low byte first), escaped.
// Data subpacket: 0 to 8192 escaped data bytes, ZDLE and the frame end
// (ZCRCE, ZCRCG, ZCRCQ or ZCRCW), then the CRC of data + frame end, escaped;
// its width follows the header that opened the frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ky::zmodem {

enum FrameType : uint8_t {
  kZrqinit = 0,
  kZrinit = 1,
  kZsinit = 2,
  kZack = 3,
  kZfile = 4,
  kZskip = 5,
  kZnak = 6,
  kZabort = 7,
  kZfin = 8,
  kZrpos = 9,
  kZdata = 10,
  kZeof = 11,
  kZferr = 12,
  kZcrc = 13,
  kZchallenge = 14,
  kZcompl = 15,
  kZcan = 16,
  kZfreecnt = 17,
  kZcommand = 18,
  kZstderr = 19,
};

inline constexpr uint8_t kZpad = '*';
inline constexpr uint8_t kZdle = 0x18;  // also CAN
inline constexpr uint8_t kZbin = 'A';
inline constexpr uint8_t kZhex = 'B';
inline constexpr uint8_t kZbin32 = 'C';
inline constexpr uint8_t kZcrce = 'h';  // end of frame, no answer expected
inline constexpr uint8_t kZcrcg = 'i';  // frame goes on, no answer expected
inline constexpr uint8_t kZcrcq = 'j';  // frame goes on, ZACK expected
inline constexpr uint8_t kZcrcw = 'k';  // end of frame, ZACK expected
inline constexpr uint8_t kZrub0 = 'l';  // escaped 0x7F
inline constexpr uint8_t kZrub1 = 'm';  // escaped 0xFF
inline constexpr uint8_t kXon = 0x11;
inline constexpr uint8_t kXoff = 0x13;

// ZRINIT flags (ZF0).
inline constexpr uint8_t kCanFdx = 0x01;
inline constexpr uint8_t kCanOvio = 0x02;
inline constexpr uint8_t kCanFc32 = 0x20;
inline constexpr uint8_t kEscCtl = 0x40;
// ZSINIT flags (ZF0).
inline constexpr uint8_t kTescCtl = 0x40;
// ZFILE conversion option (ZF0).
inline constexpr uint8_t kZcbin = 1;
// ZRQINIT ZF0 of a sender that wants to send a command.
inline constexpr uint8_t kZcommandRequest = kZcommand;

inline constexpr size_t kMaxSubpacket = 8192;

struct Header {
  uint8_t type = 0;
  std::array<uint8_t, 4> data{};

  static Header AtPosition(uint8_t type, uint32_t position);
  static Header WithFlags(uint8_t type, uint8_t zf0, uint8_t zf1 = 0, uint8_t zf2 = 0, uint8_t zf3 = 0);
  uint32_t Position() const;
  uint8_t Zf0() const { return data[3]; }
  uint8_t Zf1() const { return data[2]; }
  bool operator==(const Header&) const = default;
};

// Which bytes the writer escapes besides ZDLE, DLE, XON and XOFF (either
// parity) and CR after '@'.
enum class Escaping : uint8_t {
  kUsual,
  kControls,  // also every byte 0x00..0x1F and 0x80..0x9F (the other side's ESCCTL)
  // For relays that change bytes: the controls, and 0x7F and 0xFF as ZRUB0
  // and ZRUB1; hex headers end with CR and LF with its high bit set (0x8A),
  // as lrzsz ends them. Frames then hold no LF, 0x7F or 0xFF, and no
  // control character but ZDLE, and CR and XON after a hex header.
  kAll,
};

// Appends frames to an output buffer. Remembers the last byte written so
// that CR after '@' is escaped across calls.
class FrameWriter {
 public:
  void SetEscaping(Escaping escaping);
  void AppendHexHeader(std::vector<uint8_t>& out, const Header& header);
  void AppendBinaryHeader(std::vector<uint8_t>& out, const Header& header, bool crc32);
  void AppendSubpacket(std::vector<uint8_t>& out, std::span<const uint8_t> data, uint8_t end, bool crc32);
  // Bytes written raw, outside any frame ("rz\r", "OO", cancel sequence).
  void AppendRaw(std::vector<uint8_t>& out, std::span<const uint8_t> bytes);

 private:
  void Escaped(std::vector<uint8_t>& out, uint8_t byte);
  // CRC-32 low byte first, or CRC-16 (the low 16 bits) high byte first.
  void EscapedCrc(std::vector<uint8_t>& out, uint32_t crc, bool crc32);
  std::array<uint8_t, 256> escape_{};  // 0 plain, 1 always, 2 after '@'
  uint8_t hex_line_end_ = '\n';
  uint8_t last_ = 0;
  bool ready_ = false;
};

// Eight CAN and ten backspaces: what we send to abort a session.
std::span<const uint8_t> CancelSequence();

}  // namespace ky::zmodem
