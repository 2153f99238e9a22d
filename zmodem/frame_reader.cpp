/*
 * Reads bytes one at a time as a state machine: Feed passes each byte through the cancel counter
 * and the flow-control filter, then Step hands it to the handler of the current state, which moves
 * state_ on and reports to the FrameSink. Header bytes gather in raw_ (hex digits paired, binary
 * bytes unescaped) and TakeHeader checks the CRC; types that carry data switch to kData. There
 * bytes gather in data_ until ZDLE and a frame end, then the CRC bytes in crc_; runs of plain
 * bytes skip Step through TakePlainRun. last_other_ keeps the previous byte seen outside frames,
 * so ZDLE and a frame end there are reported.
 */
#include "zmodem/frame_reader.h"

#include "zmodem/crc.h"

#include <algorithm>
#include <array>

namespace ky::zmodem {
namespace {

// High bit stripped: 0x91 and 0x93 count as XON and XOFF.
bool IsFlowControl(uint8_t b) { return (b & 0x7F) == kXon || (b & 0x7F) == kXoff; }

// 'h' to 'k': ZCRCE, ZCRCG, ZCRCQ and ZCRCW.
bool IsFrameEnd(uint8_t b) { return b >= kZcrce && b <= kZcrcw; }

// Bytes a data subpacket carries as they are: neither ZDLE nor flow control.
constexpr std::array<bool, 256> MakePlainTable() {
  std::array<bool, 256> plain{};
  // The fast path takes only these, so it never swallows a byte Feed would drop or one that opens
  // an escape.
  for (int b = 0; b < 256; ++b) plain[b] = b != kZdle && (b & 0x7F) != kXon && (b & 0x7F) != kXoff;
  return plain;
}
constexpr std::array<bool, 256> kPlain = MakePlainTable();

// CRC-32 arrives low byte first, CRC-16 high byte first, as the writer sends them.
uint32_t LittleEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

int HexValue(uint8_t b) {
  // Parity stripped; upper-case digits are accepted as well.
  b &= 0x7F;
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

}  // namespace

void FrameReader::Reset() {
  state_ = State::kHunt;
  // A ZDLE pending before the reset must not touch the next header; the CAN count is kept.
  escaped_ = false;
  data_.clear();
}

bool FrameReader::Unescape(uint8_t byte, uint8_t& out) {
  if (byte == kZrub0) {
    out = 0x7F;
  } else if (byte == kZrub1) {
    out = 0xFF;
  } else if ((byte & 0x60) == 0x40) {
    out = byte ^ 0x40;
  } else {
    return false;
  }
  return true;
}

FrameReader::Escape FrameReader::Unescaped(uint8_t byte, uint8_t& out) {
  if (byte == kZdle) {
    escaped_ = true;
    return Escape::kPending;
  }
  if (!escaped_) {
    out = byte;
    return Escape::kByte;
  }
  escaped_ = false;
  return Unescape(byte, out) ? Escape::kByte : Escape::kBad;
}

bool FrameReader::TakeHeader() {
  header_.type = raw_[0];
  for (int k = 0; k < 4; ++k) header_.data[k] = raw_[1 + k];
  const std::span<const uint8_t> body(raw_, 5);
  // raw_ holds the 5 body bytes and then 2 or 4 CRC bytes.
  if (form_ == HeaderForm::kBinary32) return Crc32(body) == LittleEndian32(raw_ + 5);
  return Crc16(body) == BigEndian16(raw_ + 5);
}

bool FrameReader::DataFollows() const {
  switch (header_.type) {
    case kZfile: case kZsinit: case kZdata: case kZcommand: case kZstderr:
      return true;
    default:
      return false;
  }
}

void FrameReader::HeaderDone(FrameSink& sink) {
  if (DataFollows()) {
    state_ = State::kData;
    // Only a binary-32 header gives CRC-32 subpackets; hex and binary-16 headers give CRC-16.
    data_crc32_ = form_ == HeaderForm::kBinary32;
    data_.clear();
    escaped_ = false;
  } else {
    state_ = State::kHunt;
  }
  // state_ is set before the sink runs, so a sink that resets the reader is not undone.
  sink.OnHeader(header_, form_);
}

void FrameReader::BadHeader(FrameSink& sink) {
  state_ = State::kHunt;
  sink.OnBadHeader();
}

void FrameReader::BadSubpacket(FrameSink& sink) {
  state_ = State::kHunt;
  sink.OnBadSubpacket();
}

bool FrameReader::CountCancel(uint8_t byte) {
  // Any other byte breaks the run.
  if (byte != kZdle) {
    cans_ = 0;
    return false;
  }
  // The count restarts after firing: ten CAN in a row cancel twice, eight cancel once.
  if (++cans_ < 5) return false;
  cans_ = 0;
  return true;
}

void FrameReader::Feed(std::span<const uint8_t> bytes, FrameSink& sink) {
  for (size_t i = 0; i < bytes.size();) {
    // Only in kData, with no escape pending, and from a plain first byte.
    if (state_ == State::kData && !escaped_ && kPlain[bytes[i]]) {
      i = TakePlainRun(bytes, i, sink);
      continue;
    }
    const uint8_t b = bytes[i++];
    if (CountCancel(b)) {
      // Reset first, so a part-read frame is dropped before the sink hears of the cancel.
      Reset();
      sink.OnCancel();
      continue;
    }
    // Flow control characters are never part of a frame: ignore them inside one.
    if (state_ != State::kHunt && IsFlowControl(b)) continue;
    Step(b, sink);
  }
}

size_t FrameReader::TakePlainRun(std::span<const uint8_t> bytes, size_t from, FrameSink& sink) {
  size_t end = from + 1;
  // data_ may reach kMaxSubpacket + 1 so overflow shows: with 8190 held, 3 more give 8193 and the
  // subpacket is bad; later bytes are then hunted.
  const size_t limit = std::min(bytes.size(), from + (kMaxSubpacket + 1 - data_.size()));
  while (end < limit && kPlain[bytes[end]]) ++end;
  data_.insert(data_.end(), bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(end));
  // The run held no ZDLE, so the CAN run is broken.
  cans_ = 0;
  if (data_.size() > kMaxSubpacket) BadSubpacket(sink);
  return end;
}

// The reader's dispatch: one handler per state.
void FrameReader::Step(uint8_t byte, FrameSink& sink) {
  switch (state_) {
    case State::kHunt: HuntByte(byte, sink); return;
    case State::kPad: PadByte(byte, sink); return;
    case State::kPadDle: PadDleByte(byte, sink); return;
    case State::kBinary: BinaryHeaderByte(byte, sink); return;
    case State::kHex: HexHeaderByte(byte, sink); return;
    case State::kHexLineEnd: HexLineEndByte(byte, sink); return;
    case State::kData: DataByte(byte, sink); return;
    case State::kDataCrc: DataCrcByte(byte, sink); return;
  }
}

void FrameReader::HuntByte(uint8_t byte, FrameSink& sink) {
  if (byte == kZpad) {
    state_ = State::kPad;
  } else if (last_other_ == kZdle && IsFrameEnd(byte)) {
    sink.OnStrayFrameEnd(byte);
  } else if (byte != kZdle) {
    sink.OnOtherByte(byte);
  }
  last_other_ = byte;
}

void FrameReader::PadByte(uint8_t byte, FrameSink& sink) {
  if (byte == kZdle) {
    state_ = State::kPadDle;
  } else if (byte != kZpad) {
    state_ = State::kHunt;
    last_other_ = byte;
    sink.OnOtherByte(byte);
  }
}

void FrameReader::PadDleByte(uint8_t byte, FrameSink& sink) {
  if (byte == kZbin || byte == kZbin32) {
    form_ = byte == kZbin ? HeaderForm::kBinary16 : HeaderForm::kBinary32;
    state_ = State::kBinary;
    raw_len_ = 0;
    // 5 header bytes plus a CRC of 2 or 4.
    raw_need_ = byte == kZbin ? 7 : 9;
    escaped_ = false;
  } else if (byte == kZhex) {
    form_ = HeaderForm::kHex;
    state_ = State::kHex;
    raw_len_ = 0;
    // -1: no high digit waiting.
    hex_high_ = -1;
  } else if (byte != kZdle) {
    last_other_ = byte;
    BadHeader(sink);
  }
}

void FrameReader::BinaryHeaderByte(uint8_t byte, FrameSink& sink) {
  uint8_t v;
  const Escape got = Unescaped(byte, v);
  if (got == Escape::kPending) return;
  if (got == Escape::kBad) {
    BadHeader(sink);
    return;
  }
  raw_[raw_len_++] = v;
  if (raw_len_ < raw_need_) return;
  if (TakeHeader()) {
    HeaderDone(sink);
  } else {
    BadHeader(sink);
  }
}

void FrameReader::HexHeaderByte(uint8_t byte, FrameSink& sink) {
  const int v = HexValue(byte);
  if (v < 0) {
    last_other_ = byte;
    BadHeader(sink);
    return;
  }
  if (hex_high_ < 0) {
    hex_high_ = v;
    return;
  }
  // Two digits per byte; 7 bytes (14 digits) are the type, four data bytes and the CRC-16.
  raw_[raw_len_++] = static_cast<uint8_t>(hex_high_ << 4 | v);
  hex_high_ = -1;
  if (raw_len_ < 7) return;
  if (!TakeHeader()) {
    BadHeader(sink);
  } else if (DataFollows()) {
    // For other types the header is done now and its line end and XON are hunted as other bytes.
    state_ = State::kHexLineEnd;  // the line end goes before the data
  } else {
    HeaderDone(sink);
  }
}

void FrameReader::HexLineEndByte(uint8_t byte, FrameSink& sink) {
  // CR LF, LF alone, or what a relay that turns LF or CR into CR LF makes
  // of them (CR CR LF, CR LF LF): the data's first byte ends the run.
  if ((byte & 0x7F) == '\r' || (byte & 0x7F) == '\n') return;
  HeaderDone(sink);
  // The data's first byte goes through DataByte, since the header just switched to kData.
  Step(byte, sink);
}

void FrameReader::DataByte(uint8_t byte, FrameSink& sink) {
  if (escaped_) {
    escaped_ = false;
    uint8_t v;
    // ZDLE ZDLE keeps the escape pending for the byte that follows.
    if (byte == kZdle) {
      escaped_ = true;
    } else if (IsFrameEnd(byte)) {
      end_ = byte;
      crc_len_ = 0;
      state_ = State::kDataCrc;
    } else if (Unescape(byte, v)) {
      data_.push_back(v);
    } else {
      // A byte that is no ZDLE, so a stale ZDLE in last_other_ cannot make the next hunted byte a
      // stray frame end.
      last_other_ = byte;
      BadSubpacket(sink);
      return;
    }
  } else if (byte == kZdle) {
    escaped_ = true;
  } else {
    data_.push_back(byte);
  }
  if (data_.size() > kMaxSubpacket) BadSubpacket(sink);
}

void FrameReader::DataCrcByte(uint8_t byte, FrameSink& sink) {
  uint8_t v;
  const Escape got = Unescaped(byte, v);
  if (got == Escape::kPending) return;
  if (got == Escape::kBad) {
    BadSubpacket(sink);
    return;
  }
  crc_[crc_len_++] = v;
  // 4 CRC bytes for CRC-32, 2 for CRC-16, each possibly escaped.
  if (crc_len_ < (data_crc32_ ? 4 : 2)) return;
  SubpacketDone(sink);
}

void FrameReader::SubpacketDone(FrameSink& sink) {
  const bool good = data_crc32_ ? Crc32(std::span<const uint8_t>(&end_, 1), Crc32(data_)) == LittleEndian32(crc_)
                                : Crc16Byte(Crc16(data_), end_) == BigEndian16(crc_);
  // Cleared for the same reason: no ZDLE seen before may combine with the next hunted byte.
  last_other_ = 0;
  if (!good) {
    BadSubpacket(sink);
    return;
  }
  const bool frame_goes_on = end_ == kZcrcg || end_ == kZcrcq;
  // ZCRCG and ZCRCQ keep reading subpackets of the same frame; ZCRCE and ZCRCW return to hunting.
  state_ = frame_goes_on ? State::kData : State::kHunt;
  sink.OnSubpacket(data_, end_);
  // Cleared only after the sink returns: the span it got is valid during the call alone.
  data_.clear();
}

}  // namespace ky::zmodem
