// Random sequences of queuing, partial takes by the device, flushes and the
// peer's answers, through the kit's queue and the telnet stream to a peer
// that decodes the wire. The peer must get exactly the data that the queue
// handed to the stream, in order, whatever was flushed: never half of an
// IAC pair, never a CR without its NUL while the door may not send binary,
// never a command cut in two. The peer's negotiation answers come back to
// the door, all but its DO BINARY.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fakes/memory_port.h"
#include "platform/line/queued_line.h"
#include "platform/line/telnet_stream.h"

namespace {

namespace telnet = ky::telnet;

// The peer's decoder of the door's wire, strict where the door never gives
// it leeway: an IAC is followed by IAC (data 255) or a command, a CR by its
// NUL (the door is never let into binary mode here), a subnegotiation ends
// with IAC SE. Anything else traps.
class FarEnd {
 public:
  void Decode(const std::string& wire, std::vector<uint8_t>& data) {
    for (const char c : wire) Byte(static_cast<uint8_t>(c), data);
  }

 private:
  enum class State { kData, kAfterCr, kCommand, kOption, kSub, kSubCommand };

  void Byte(uint8_t byte, std::vector<uint8_t>& data) {
    switch (state_) {
      case State::kData:
        if (byte == telnet::kIac) {
          state_ = State::kCommand;
        } else {
          data.push_back(byte);
          if (byte == '\r') state_ = State::kAfterCr;
        }
        return;
      case State::kAfterCr:
        if (byte != 0) __builtin_trap();  // a CR NUL cut in two
        state_ = State::kData;
        return;
      case State::kCommand:
        if (byte < telnet::kSe) __builtin_trap();  // an IAC pair cut in two
        if (byte == telnet::kIac) data.push_back(byte);
        state_ = byte == telnet::kSb ? State::kSub : byte >= telnet::kWill && byte != telnet::kIac ? State::kOption : State::kData;
        return;
      case State::kOption: state_ = State::kData; return;
      case State::kSub: state_ = byte == telnet::kIac ? State::kSubCommand : State::kSub; return;
      case State::kSubCommand:
        if (byte != telnet::kSe && byte != telnet::kIac) __builtin_trap();
        state_ = byte == telnet::kSe ? State::kData : State::kSub;
        return;
    }
  }

  State state_ = State::kData;
};

class Harness {
 public:
  Harness() {
    auto memory = std::make_unique<ky::MemoryPort>();
    device_ = memory.get();
    device_->SetPeerStalled(true);
    stream_ = std::make_unique<ky::TelnetStream>(std::move(memory), ky::TelnetCodec::Start::kOn);
    queue_ = std::make_unique<ky::QueuedLine>(*stream_);
  }

  void Queue(std::span<const uint8_t> bytes) {
    const size_t taken = queue_->Queue(bytes);
    queued_.insert(queued_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
  }
  void MoveOn() {
    (void)queue_->MoveOn();
    // What left the queue went to the stream, oldest first.
    const size_t handed = queued_.size() - queue_->QueuedBytes();
    expected_.insert(expected_.end(), queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(handed));
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(handed));
  }
  void Allow(size_t count) { device_->AllowBytes(count); }
  void Flush() {
    if (queue_->FlushTransmit() != queued_.size()) __builtin_trap();
    queued_.clear();
  }
  // The peer reads what the device took, and its answers come back.
  void PeerTurn(bool answer) {
    const std::string wire = device_->Sent();
    device_->ClearSent();
    far_end_.Decode(wire, got_);
    if (got_.size() > expected_.size() || !std::equal(got_.begin(), got_.end(), expected_.begin())) __builtin_trap();
    std::vector<uint8_t> ignored;
    peer_.Decode(std::span(reinterpret_cast<const uint8_t*>(wire.data()), wire.size()), ignored);
    if (!answer || !peer_.HasAnswers()) return;
    const std::vector<uint8_t> answers = peer_.TakeAnswers();
    std::string text(answers.begin(), answers.end());
    // Without DO BINARY the door keeps CR NUL, which the far end then checks strictly.
    for (size_t at = text.find("\xff\xfd\x00", 0, 3); at != std::string::npos; at = text.find("\xff\xfd\x00", 0, 3)) {
      text.erase(at, 3);
    }
    device_->Feed(text);
    while (queue_->Ready()) queue_->Get();
  }
  // Everything still on its way arrives: the peer has all that was handed on.
  void Finish() {
    device_->SetPeerStalled(false);
    for (int round = 0; round < 4 && !queue_->AllSent(); ++round) MoveOn();
    PeerTurn(false);
    if (!queue_->AllSent() || got_ != expected_ || !stream_->Carrier()) __builtin_trap();
  }

 private:
  ky::MemoryPort* device_;
  std::unique_ptr<ky::TelnetStream> stream_;
  std::unique_ptr<ky::QueuedLine> queue_;
  ky::TelnetCodec peer_{ky::TelnetCodec::Start::kOn};  // the peer's negotiation
  FarEnd far_end_;
  std::vector<uint8_t> queued_;    // in the kit's queue
  std::vector<uint8_t> expected_;  // handed to the stream: the peer must get these
  std::vector<uint8_t> got_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness line;
  size_t at = 0;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  while (at < size) {
    switch (next() % 5) {
      case 0: {  // text for the caller, straight from the input (255 and CR included)
        const size_t length = std::min<size_t>(1 + next() % 64, size - at);
        line.Queue(std::span(data + at, length));
        at += length;
        break;
      }
      case 1: line.Allow(next() * 8u); [[fallthrough]];
      case 2: line.MoveOn(); break;
      case 3: line.Flush(); break;
      case 4: line.PeerTurn(next() & 1); break;
    }
  }
  line.Finish();
  return 0;
}
