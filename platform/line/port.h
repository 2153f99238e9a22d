#pragma once
// One open modem line, whatever device carries it. Sending only queues and
// receiving only takes what has arrived: no operation waits, except that
// Pump() may be told how long it may wait for the line.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ky {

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

class Port {
 public:
  static constexpr size_t kReceiveBufferSize = 4096;
  static constexpr size_t kTransmitBufferSize = 9216;

  virtual ~Port() = default;

  // Line settings as the device has them (never changed by the door).
  virtual LineSettings ReadSettings() = 0;
  virtual void SetModemLines(bool dtr, bool rts) = 0;
  virtual void EnableHardwareFlow(size_t stop_level, size_t resume_level) = 0;
  virtual void EnableSoftwareFlow(size_t stop_level, size_t resume_level) = 0;

  // Queues one byte; false when the transmit queue is full.
  virtual bool Put(uint8_t byte) = 0;
  // Free room in the transmit queue.
  virtual size_t TransmitRoom() = 0;
  // True when at least one received byte waits.
  virtual bool Ready() = 0;
  // The oldest received byte; 255 when none waits.
  virtual uint8_t Get() = 0;
  // False once the caller is gone (carrier dropped, hang-up, EOF, signal).
  virtual bool Carrier() = 0;

  virtual void FlushReceive() = 0;
  virtual void FlushTransmit() = 0;

  // Moves queued bytes to the device and received bytes into the receive
  // buffer, waiting at most `wait_ms` milliseconds for the line (0: never).
  virtual void Pump(int wait_ms) = 0;
  // The descriptor to wait on for line input, or -1.
  virtual int WaitDescriptor() const = 0;
  // The descriptor to wait on for room on the line while bytes are queued
  // for sending, or -1 when nothing waits to go out.
  virtual int OutputWaitDescriptor() const { return -1; }

  // Bulk use of the line, for file transfers. What is queued or buffered
  // goes first; the device layers then hand bytes straight between the
  // device and the caller's memory, in as few system calls as the device
  // allows. Here, for lines without such a path: through the byte queue.
  //
  // Hands over as many of `bytes` as the line takes now, without waiting;
  // the count taken.
  virtual size_t Send(std::span<const uint8_t> bytes);
  // Takes received bytes into `into` without waiting; the count (0: none).
  virtual size_t Take(std::span<uint8_t> into);
  // Waits at most `wait_ms` for input, and with `for_room` also for the
  // line to take more of what Send() left; no wait when input is at hand.
  virtual void Await(int wait_ms, bool for_room);
  // While a fast stream comes in: lets about `wait_us` microseconds pass
  // without waking for each piece that arrives, so that the next Take()
  // gets them in one (a sender woken by every read pays for the wakeups).
  // Lines that cannot do that wait as Await() does.
  virtual void Gather(int wait_us) { Await((wait_us + 999) / 1000, false); }

  // The caller's window size and terminal name, on lines that learn them.
  virtual PeerTerminal Peer() const { return {}; }
  // True on a serial line, whose speed (ReadSettings) bounds what can pass;
  // a socket, pipe or pseudo-terminal has none, whatever it reports.
  virtual bool HasLineSpeed() const { return false; }

  // Stops using the line without hanging up; the program ends right after.
  virtual void Deactivate() = 0;
  // Gives the line back as it was found at open (DTR stays up) and lets go
  // of it. Runs at every program end through the exit step; a second call
  // does nothing.
  virtual void Close() = 0;
};

}  // namespace ky
