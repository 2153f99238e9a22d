/*
 * Writes Zmodem frames into a caller's buffer: hex headers, binary headers with CRC-16 or CRC-32,
 * and data subpackets, escaping each byte with ZDLE as a 256-entry table from SetEscaping says.
 * The writer keeps the last byte it appended across calls, so a CR is escaped after '@' even when
 * the two go out in different calls. Binary headers and subpackets build the usual table on first
 * use if SetEscaping was never called. Hex headers consult no table, only the line end it chose.
 */
#include "zmodem/frame.h"

#include "zmodem/crc.h"

namespace ky::zmodem {
namespace {

// The header as its CRC covers it: TYPE d0 d1 d2 d3.
std::array<uint8_t, 5> RawHeader(const Header& header) {
  // The same order serves the CRC and the hex digits.
  return {header.type, header.data[0], header.data[1], header.data[2], header.data[3]};
}

}  // namespace

Header Header::AtPosition(uint8_t type, uint32_t position) {
  // Little-endian: position 0x00012345 gives data {0x45, 0x23, 0x01, 0x00}.
  return Header{type, {static_cast<uint8_t>(position), static_cast<uint8_t>(position >> 8),
                       static_cast<uint8_t>(position >> 16), static_cast<uint8_t>(position >> 24)}};
}

Header Header::WithFlags(uint8_t type, uint8_t zf0, uint8_t zf1, uint8_t zf2, uint8_t zf3) {
  // Flags go in reverse, so WithFlags(t, 0x40) gives data {0, 0, 0, 0x40} and Zf0() reads data[3].
  return Header{type, {zf3, zf2, zf1, zf0}};
}

uint32_t Header::Position() const {
  return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
         static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

void FrameWriter::SetEscaping(Escaping escaping) {
  // Cleared first, so a wider table set earlier leaves nothing behind.
  escape_.fill(0);
  for (uint8_t b : {kZdle, uint8_t{0x10}, uint8_t{0x90}, kXon, uint8_t{0x91}, kXoff, uint8_t{0x93}}) {
    escape_[b] = 1;
  }
  // CR of either parity is marked 2: escaped only when the byte before it was '@'.
  escape_['\r'] = 2;
  escape_[0x8D] = 2;
  if (escaping != Escaping::kUsual) {
    for (int b = 0; b < 256; ++b) {
      // Picks 0x00..0x1F and 0x80..0x9F; this also turns CR's 2 into 1, so CR is then always
      // escaped.
      if ((b & 0x60) == 0) escape_[b] = 1;
    }
  }
  if (escaping == Escaping::kAll) {
    escape_[0x7F] = 1;
    escape_[0xFF] = 1;
  }
  hex_line_end_ = escaping == Escaping::kAll ? 0x8A : '\n';
  ready_ = true;
}

void FrameWriter::Escaped(std::vector<uint8_t>& out, uint8_t byte) {
  const uint8_t how = escape_[byte];
  // last_ is masked to 7 bits, so 0xC0 counts as '@'; after '@' a CR goes out as ZDLE 'M'.
  if (how == 1 || (how == 2 && (last_ & 0x7F) == '@')) {
    out.push_back(kZdle);
    // 0x7F and 0xFF have escapes of their own: XOR 0x40 would leave them
    // printable, which a receiver takes for an error.
    byte = byte == 0x7F ? kZrub0 : byte == 0xFF ? kZrub1 : static_cast<uint8_t>(byte ^ 0x40);
  }
  out.push_back(byte);
  // The byte as written: an escaped NUL leaves '@' here, so a CR right after it is escaped too.
  last_ = byte;
}

void FrameWriter::EscapedCrc(std::vector<uint8_t>& out, uint32_t crc, bool crc32) {
  if (crc32) {
    // CRC-32 goes low byte first, CRC-16 high byte first.
    for (int i = 0; i < 4; ++i) Escaped(out, static_cast<uint8_t>(crc >> (8 * i)));
  } else {
    Escaped(out, static_cast<uint8_t>(crc >> 8));
    Escaped(out, static_cast<uint8_t>(crc));
  }
}

void FrameWriter::AppendHexHeader(std::vector<uint8_t>& out, const Header& header) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto raw = RawHeader(header);
  // Hex headers always carry CRC-16, whatever the session's CRC width.
  const uint16_t crc = Crc16(raw);
  out.insert(out.end(), {kZpad, kZpad, kZdle, kZhex});
  auto hex = [&](uint8_t b) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  };
  for (uint8_t b : raw) hex(b);
  hex(static_cast<uint8_t>(crc >> 8));
  hex(static_cast<uint8_t>(crc));
  out.push_back('\r');
  out.push_back(hex_line_end_);
  // ZACK and ZFIN hex headers end without XON.
  if (header.type != kZack && header.type != kZfin) out.push_back(kXon);
  last_ = out.back();
}

void FrameWriter::AppendBinaryHeader(std::vector<uint8_t>& out, const Header& header, bool crc32) {
  if (!ready_) SetEscaping(Escaping::kUsual);
  const auto raw = RawHeader(header);
  out.insert(out.end(), {kZpad, kZdle, crc32 ? kZbin32 : kZbin});
  // The form letter becomes last_, so the header's first byte is judged against it.
  last_ = out.back();
  for (uint8_t b : raw) Escaped(out, b);
  EscapedCrc(out, crc32 ? Crc32(raw) : Crc16(raw), crc32);
}

void FrameWriter::AppendSubpacket(std::vector<uint8_t>& out, std::span<const uint8_t> data, uint8_t end,
                                  bool crc32) {
  if (!ready_) SetEscaping(Escaping::kUsual);
  // Reserves room for about one escape per 16 bytes plus the end and CRC, so large subpackets
  // seldom reallocate.
  out.reserve(out.size() + data.size() + data.size() / 16 + 16);
  for (size_t i = 0; i < data.size();) {
    // Runs of bytes that never need escaping go out in one piece.
    size_t run_end = i;
    while (run_end < data.size() && escape_[data[run_end]] == 0) ++run_end;
    // Only bytes marked 0 join a run; CR (marked 2) goes through Escaped so the '@' rule sees it.
    if (run_end > i) {
      out.insert(out.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(run_end));
      last_ = data[run_end - 1];
      i = run_end;
    } else {
      Escaped(out, data[i++]);
    }
  }
  // ZDLE and the frame end go out raw: together they mark the subpacket's end.
  out.push_back(kZdle);
  out.push_back(end);
  last_ = end;
  // The CRC covers the unescaped data followed by the frame end byte, as the reader checks it.
  EscapedCrc(out, crc32 ? Crc32(std::span<const uint8_t>(&end, 1), Crc32(data)) : Crc16Byte(Crc16(data), end), crc32);
}

void FrameWriter::AppendRaw(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
  // An empty write leaves last_ as it was.
  if (!bytes.empty()) last_ = bytes.back();
}

std::span<const uint8_t> CancelSequence() {
  static constexpr uint8_t kCancel[] = {24, 24, 24, 24, 24, 24, 24, 24, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
  return kCancel;
}

}  // namespace ky::zmodem
