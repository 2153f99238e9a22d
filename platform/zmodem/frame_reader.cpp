#include "platform/zmodem/frame_reader.h"

#include "platform/zmodem/crc.h"

#include <array>

namespace ky::zmodem {
namespace {

bool IsFlowControl(uint8_t b) { return (b & 0x7F) == kXon || (b & 0x7F) == kXoff; }

bool IsFrameEnd(uint8_t b) { return b >= kZcrce && b <= kZcrcw; }

// Bytes a data subpacket carries as they are: neither ZDLE nor flow control.
constexpr std::array<bool, 256> MakePlainTable() {
  std::array<bool, 256> plain{};
  for (int b = 0; b < 256; ++b) plain[b] = b != kZdle && (b & 0x7F) != kXon && (b & 0x7F) != kXoff;
  return plain;
}
constexpr std::array<bool, 256> kPlain = MakePlainTable();

uint32_t LittleEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

int HexValue(uint8_t b) {
  b &= 0x7F;
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

}  // namespace

void FrameReader::Reset() {
  state_ = State::kHunt;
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
    data_crc32_ = form_ == HeaderForm::kBinary32;
    data_.clear();
    escaped_ = false;
  } else {
    state_ = State::kHunt;
  }
  sink.OnHeader(header_, form_);
}

void FrameReader::Feed(std::span<const uint8_t> bytes, FrameSink& sink) {
  bool again = false;  // the byte after a hex header's line end, read a second time
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (state_ == State::kData && !escaped_ && !again && kPlain[bytes[i]]) {
      // The bulk of a transfer: a run of plain data bytes, copied at once.
      size_t end = i + 1;
      const size_t limit = std::min(bytes.size(), i + (kMaxSubpacket + 1 - data_.size()));
      while (end < limit && kPlain[bytes[end]]) ++end;
      data_.insert(data_.end(), bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(end));
      cans_ = 0;
      i = end - 1;
      if (data_.size() > kMaxSubpacket) {
        state_ = State::kHunt;
        sink.OnBadSubpacket();
      }
      continue;
    }
    const uint8_t b = bytes[i];
    if (again) {
      again = false;
    } else if (b == kZdle) {
      if (++cans_ >= 5) {
        cans_ = 0;
        Reset();
        sink.OnCancel();
        continue;
      }
    } else {
      cans_ = 0;
    }
    // Flow control characters are never part of a frame: ignore them inside one.
    if (state_ != State::kHunt && IsFlowControl(b)) continue;
    switch (state_) {
      case State::kHunt:
        if (b == kZpad) {
          state_ = State::kPad;
        } else if (last_other_ == kZdle && IsFrameEnd(b)) {
          sink.OnStrayFrameEnd(b);
        } else if (b != kZdle) {
          sink.OnOtherByte(b);
        }
        last_other_ = b;
        break;
      case State::kPad:
        if (b == kZdle) {
          state_ = State::kPadDle;
        } else if (b != kZpad) {
          state_ = State::kHunt;
          last_other_ = b;
          sink.OnOtherByte(b);
        }
        break;
      case State::kPadDle:
        if (b == kZbin || b == kZbin32) {
          form_ = b == kZbin ? HeaderForm::kBinary16 : HeaderForm::kBinary32;
          state_ = State::kBinary;
          raw_len_ = 0;
          raw_need_ = b == kZbin ? 7 : 9;
          escaped_ = false;
        } else if (b == kZhex) {
          form_ = HeaderForm::kHex;
          state_ = State::kHex;
          raw_len_ = 0;
          hex_high_ = -1;
        } else if (b != kZdle) {
          state_ = State::kHunt;
          last_other_ = b;
          sink.OnBadHeader();
        }
        break;
      case State::kBinary: {
        uint8_t v;
        const Escape got = Unescaped(b, v);
        if (got == Escape::kPending) break;
        if (got == Escape::kBad) {
          state_ = State::kHunt;
          sink.OnBadHeader();
          break;
        }
        raw_[raw_len_++] = v;
        if (raw_len_ < raw_need_) break;
        if (TakeHeader()) {
          HeaderDone(sink);
        } else {
          state_ = State::kHunt;
          sink.OnBadHeader();
        }
        break;
      }
      case State::kHex: {
        const int v = HexValue(b);
        if (v < 0) {
          state_ = State::kHunt;
          last_other_ = b;
          sink.OnBadHeader();
          break;
        }
        if (hex_high_ < 0) {
          hex_high_ = v;
          break;
        }
        raw_[raw_len_++] = static_cast<uint8_t>(hex_high_ << 4 | v);
        hex_high_ = -1;
        if (raw_len_ < 7) break;
        if (!TakeHeader()) {
          state_ = State::kHunt;
          sink.OnBadHeader();
        } else if (DataFollows()) {
          state_ = State::kHexCr;  // the line end goes before the data
        } else {
          HeaderDone(sink);
        }
        break;
      }
      case State::kHexCr:
        if ((b & 0x7F) == '\r') {
          state_ = State::kHexLf;
          break;
        }
        [[fallthrough]];
      case State::kHexLf:
        HeaderDone(sink);
        if ((b & 0x7F) != '\n') {  // not a line end: it belongs to the data
          --i;
          again = true;
        }
        break;
      case State::kData:
        if (escaped_) {
          escaped_ = false;
          uint8_t v;
          if (b == kZdle) {
            escaped_ = true;
          } else if (IsFrameEnd(b)) {
            end_ = b;
            crc_len_ = 0;
            state_ = State::kDataCrc;
          } else if (Unescape(b, v)) {
            data_.push_back(v);
          } else {
            state_ = State::kHunt;
            last_other_ = b;
            sink.OnBadSubpacket();
            break;
          }
        } else if (b == kZdle) {
          escaped_ = true;
        } else {
          data_.push_back(b);
        }
        if (data_.size() > kMaxSubpacket) {
          state_ = State::kHunt;
          sink.OnBadSubpacket();
        }
        break;
      case State::kDataCrc: {
        uint8_t v;
        const Escape got = Unescaped(b, v);
        if (got == Escape::kPending) break;
        if (got == Escape::kBad) {
          state_ = State::kHunt;
          sink.OnBadSubpacket();
          break;
        }
        crc_[crc_len_++] = v;
        if (crc_len_ < (data_crc32_ ? 4 : 2)) break;
        const bool good = data_crc32_ ? Crc32(std::span<const uint8_t>(&end_, 1), Crc32(data_)) == LittleEndian32(crc_)
                                      : Crc16Byte(Crc16(data_), end_) == BigEndian16(crc_);
        if (!good) {
          state_ = State::kHunt;
          last_other_ = 0;
          sink.OnBadSubpacket();
          break;
        }
        const bool frame_goes_on = end_ == kZcrcg || end_ == kZcrcq;
        state_ = frame_goes_on ? State::kData : State::kHunt;
        last_other_ = 0;
        sink.OnSubpacket(data_, end_);
        data_.clear();
        break;
      }
    }
  }
}

}  // namespace ky::zmodem
