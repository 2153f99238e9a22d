#pragma once
// Turns the bytes arriving from the other side into Zmodem events: headers
// (hex, binary with CRC-16 or CRC-32), data subpackets with good CRCs,
// damaged headers and subpackets, the cancel sequence (five CAN in a row)
// and bytes outside any frame. Knows nothing of sessions: after a header of
// a type that carries data (ZFILE, ZSINIT, ZDATA, ZCOMMAND, ZSTDERR) it reads
// data subpackets until one ends the frame (ZCRCE, ZCRCW) or is damaged.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zmodem/frame.h"

namespace ky::zmodem {

enum class HeaderForm : uint8_t { kHex, kBinary16, kBinary32 };

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void OnHeader(const Header& header, HeaderForm form) = 0;
  virtual void OnBadHeader() = 0;
  // A subpacket whose CRC matched; `end` is ZCRCE, ZCRCG, ZCRCQ or ZCRCW.
  virtual void OnSubpacket(std::span<const uint8_t> data, uint8_t end) = 0;
  // A subpacket with a wrong CRC, a bad escape or more than 8192 bytes.
  virtual void OnBadSubpacket() = 0;
  // ZDLE and a frame end seen outside a frame: the sender ended a frame
  // whose header we missed (with ZCRCW it waits for our answer).
  virtual void OnStrayFrameEnd(uint8_t end) = 0;
  virtual void OnCancel() = 0;
  // A byte outside any frame (line noise, "OO", terminal text).
  virtual void OnOtherByte(uint8_t byte) = 0;
};

class FrameReader {
 public:
  void Feed(std::span<const uint8_t> bytes, FrameSink& sink);
  // Back to looking for a header (drops a partly read frame).
  void Reset();

 private:
  enum class State : uint8_t {
    kHunt, kPad, kPadDle, kBinary, kHex, kHexLineEnd, kData, kDataCrc,
  };
  enum class Escape : uint8_t { kByte, kPending, kBad };

  // Counts ZDLE (CAN) in a row; true at the fifth, which cancels.
  bool CountCancel(uint8_t byte);
  // The bulk of a transfer: the run of plain data bytes at `from` copied
  // at once. Returns where the run ends.
  size_t TakePlainRun(std::span<const uint8_t> bytes, size_t from, FrameSink& sink);
  // One byte in the current state: the dispatch to the handlers below.
  void Step(uint8_t byte, FrameSink& sink);
  void HuntByte(uint8_t byte, FrameSink& sink);
  void PadByte(uint8_t byte, FrameSink& sink);
  void PadDleByte(uint8_t byte, FrameSink& sink);
  void BinaryHeaderByte(uint8_t byte, FrameSink& sink);
  void HexHeaderByte(uint8_t byte, FrameSink& sink);
  void HexLineEndByte(uint8_t byte, FrameSink& sink);
  void DataByte(uint8_t byte, FrameSink& sink);
  void DataCrcByte(uint8_t byte, FrameSink& sink);
  void SubpacketDone(FrameSink& sink);
  // Back to hunting, reporting the damaged header or subpacket.
  void BadHeader(FrameSink& sink);
  void BadSubpacket(FrameSink& sink);

  void HeaderDone(FrameSink& sink);
  // The header in raw_ into header_; false if its CRC does not match.
  bool TakeHeader();
  bool DataFollows() const;
  // Decodes the byte after a ZDLE; false if it is no valid escape.
  static bool Unescape(uint8_t byte, uint8_t& out);
  // A byte of an escaped header or CRC: kPending after a ZDLE, else the
  // byte (decoded) in `out`, or kBad for an invalid escape.
  Escape Unescaped(uint8_t byte, uint8_t& out);

  State state_ = State::kHunt;
  int cans_ = 0;
  bool escaped_ = false;
  uint8_t last_other_ = 0;
  HeaderForm form_ = HeaderForm::kHex;
  uint8_t raw_[9] = {};  // header: type, 4 data bytes, CRC
  int raw_len_ = 0;
  int raw_need_ = 0;
  int hex_high_ = -1;
  Header header_;
  bool data_crc32_ = false;
  std::vector<uint8_t> data_;
  uint8_t end_ = 0;
  uint8_t crc_[4] = {};
  int crc_len_ = 0;
};

}  // namespace ky::zmodem
