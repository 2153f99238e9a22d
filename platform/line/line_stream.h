#pragma once
// The caller's line as a small stream of bytes, whatever carries it (a
// serial device, a terminal, a socket, the standard streams, the telnet
// protocol over one of them). Nothing here queues for the caller's sake:
// Write() hands over what the line takes now, Read() takes what waits now,
// Wait() sleeps in poll() until there is input or room. Every call reports
// its error; an error that means the caller is gone (EOF, EIO, HUP,
// ECONNRESET, EPIPE) also makes Carrier() false from then on.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace ky {

// The sizes of the serial kit's receive buffer and transmit queue.
inline constexpr size_t kReceiveBufferSize = 4096;
inline constexpr size_t kTransmitBufferSize = 9216;
// The most reads of what waits that one DiscardInput() makes, against a
// peer that never stops sending.
inline constexpr size_t kDiscardRounds = 16;

struct LineSettings {
  uint32_t speed = 0;     // bits per second
  uint8_t parity = 0;     // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t data_bits = 8;
  uint8_t stop_bits = 1;
};

// What the caller's terminal told the line about itself (a telnet line:
// NAWS and TTYPE); 0 and empty where it said nothing.
struct PeerTerminal {
  uint16_t columns = 0;
  uint16_t rows = 0;
  std::string name;
  bool operator==(const PeerTerminal&) const = default;
};

// Whether a line speaks telnet, as far as it knows.
enum class LineTelnet {
  kNone,       // no telnet layer
  kUndecided,  // a telnet layer that has not yet found out
  kOn,         // on from the start, or the peer negotiated before being asked
  kAnswered,   // on: the peer answered the question
  kOff,        // the peer did not answer: a plain line for good
};

// What one Read() or Write() moved, and the error that stopped it (none
// when the line only had no more to give or take for now).
struct LineIo {
  size_t count = 0;
  std::error_code error;
};

// The error of a line whose other side closed it (a read that found EOF).
std::error_code LineEnded();

// The descriptors a wait outside the stream polls: `input` for input,
// `output` for room; -1 where there is none.
struct LineDescriptors {
  int input = -1;
  int output = -1;
};

// What a wait is for.
enum WaitFor : unsigned {
  kWaitForInput = 1,
  kWaitForRoom = 2,
  kWaitForBoth = 3,
};

class LineStream {
 public:
  virtual ~LineStream() = default;

  // Hands over as many of `bytes` as the line takes now, without waiting.
  // An empty write moves on what the stream holds (Holding()).
  virtual LineIo Write(std::span<const uint8_t> bytes) = 0;
  // Takes what waits, up to into.size(), in one go; count 0: nothing waits.
  virtual LineIo Read(std::span<uint8_t> into) = 0;
  // Sleeps in poll() at most `wait_ms` (negative: no limit) until what
  // `what` asks for is there, the line ends or a hang-up signal arrives.
  // Returns at once when input is asked for and already at hand.
  virtual std::error_code Wait(int wait_ms, WaitFor what) = 0;
  // While a fast stream comes in: lets about `wait_us` microseconds pass
  // without waking for each piece that arrives, so that the next Read()
  // gets them in one. Lines where that does not pay wait as Wait() does.
  virtual void Gather(int wait_us) { (void)Wait((wait_us + 999) / 1000, kWaitForInput); }
  // False once the caller is gone.
  virtual bool Carrier() const = 0;
  virtual LineDescriptors Descriptors() const = 0;
  // Bytes that Write() took but the device has not yet.
  virtual bool Holding() const { return false; }
  // Input already taken off the device, which poll() would not report.
  virtual bool InputHeld() const { return false; }

  // Line settings as the device has them (never changed by the door).
  virtual LineSettings ReadSettings() const = 0;
  // True on a serial line, whose speed (ReadSettings) bounds what can pass;
  // a socket, pipe or pseudo-terminal has none, whatever it reports.
  virtual bool HasLineSpeed() const { return false; }
  virtual std::error_code SetModemLines(bool dtr, bool rts) = 0;
  // RTS/CTS and XON/XOFF. The kit's levels (stop at 3072 unread bytes,
  // resume below 1024) are not programmable on Linux: the kernel's buffers
  // hold the other side back once they fill.
  virtual std::error_code EnableHardwareFlow() = 0;
  virtual std::error_code EnableSoftwareFlow() = 0;
  // Throws away the input that waits: read and dropped (at most
  // kDiscardRounds reads), or discarded by the device itself.
  virtual std::error_code DiscardInput();
  // Throws away output the device holds of its own (a serial device's
  // kernel buffer). Output the stream has encoded for the peer is never
  // thrown away.
  virtual std::error_code DiscardOutput() { return {}; }
  // The caller's window size and terminal name, on lines that learn them.
  virtual PeerTerminal Peer() const { return {}; }
  // Whether the line speaks telnet, as far as it knows now.
  virtual LineTelnet Telnet() const { return LineTelnet::kNone; }
  // An undecided telnet layer asks the peer whether it speaks telnet (once;
  // nothing when the peer has shown it already); EndTelnetQuestion() takes
  // silence so far for no. Lines without such a layer do nothing.
  virtual void AskTelnet() {}
  virtual void EndTelnetQuestion() {}

  // Stops using the line without hanging up; the program ends right after.
  virtual void Deactivate() = 0;
  // Gives the line back as it was found at open (DTR stays up) and lets go
  // of it. Runs at every program end through the exit step; a second call
  // does nothing.
  virtual void Close() = 0;
};

}  // namespace ky
