#include "doorkit/modem_line.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "doorkit/crash_report.h"
#include "doorkit/door_exit.h"
#include "doorkit/telnet_choice.h"
#include "doorkit/timer.h"

#include "platform/line/serial_port.h"
#include "platform/line/stream_line.h"
#include "platform/line/telnet_stream.h"

namespace ky {

namespace {

// True once `seconds` have passed since the timer started.
bool Waited(const Timer& timer, uint32_t seconds, const Clock& clock) {
  return (clock.Ticks() - timer.start_ticks) >= static_cast<uint32_t>(seconds * kTicksPerSecond);
}

}  // namespace

std::string LineOpenMessage(const LineOpenFailure& failure) {
  return "Cannot open the modem line " + failure.device + ": " + failure.reason + ".";
}

void ReportLineOpenFailure(const LineOpenFailure& failure, LocalScreen& screen, const Clock& clock) {
  const Descriptor log = OpenCrashLog();
  screen.WriteLine("");
  WriteCrashEntry(log.Get(), LineOpenMessage(failure), screen, clock);
  screen.WriteLine("");
  throw DoorExit{0};
}

std::string OpeningLine(uint16_t com_port, const LineSettings& settings) {
  static constexpr char kParityLetters[] = "NOEMS";
  const char parity = settings.parity < 5 ? kParityLetters[settings.parity] : '?';
  return "\xFE Opening: COM" + std::to_string(com_port + 1) + ": BBS locked at " +
         std::to_string(settings.speed) + "bps " + parity + std::to_string(settings.data_bits) +
         std::to_string(settings.stop_bits);
}

OpenResult OpenDeviceLayer(const CallerInfo& info) {
  const CallerPlace& place = info.Place;
  OpenResult opened;
  switch (place.kind) {
    case CallerPlace::Kind::kComPort: return SerialPort::Open(info.ComPort);
    case CallerPlace::Kind::kStandardStreams:
      opened = place.serial_device ? SerialPort::OpenStandardStreams(place.name)
                                   : StreamLine::OpenStandardStreams(place.name);
      break;
    case CallerPlace::Kind::kDescriptor:
      opened = place.serial_device ? SerialPort::OpenDescriptor(Descriptor(place.descriptor), place.name)
                                   : StreamLine::OpenDescriptor(place.descriptor, place.name);
      break;
    case CallerPlace::Kind::kLineAddress: opened = StreamLine::Open(place.address.c_str()); break;
    case CallerPlace::Kind::kLocal: return {nullptr, {place.name, "no line in local mode", kCannotOpenPort}};
  }
  if (!opened.line) return opened;
  const std::optional<TelnetCodec::Start> telnet =
      TelnetStartFor(ParseTelnetSetting(std::getenv("KYDOOR_TELNET")), SerialLine(place));
  if (telnet) opened.line = std::make_unique<TelnetStream>(std::move(opened.line), *telnet);
  return opened;
}

ModemLine::ModemLine(PortOpener opener, const Clock& clock) : opener_(std::move(opener)), clock_(&clock) {}

ModemLine::ModemLine(LineStream& stream, const Clock& clock) : clock_(&clock), given_(&stream) {}

ModemLine::~ModemLine() {
  if (owned_ && !closed_) SendQueued(kErrorDrainSeconds);
}

void ModemLine::CommOpen(const CallerInfo& info, LocalScreen& screen) {
  if (info.LocalMode) return;
  remote_ = true;
  device_ = "COM" + std::to_string(info.ComPort + 1);
  if (given_ != nullptr) {
    stream_ = given_;
  } else {
    OpenResult opened = opener_(info);
    if (!opened.line) {
      status_ = opened.failure.status;
      ReportLineOpenFailure(opened.failure, screen, *clock_);
    }
    owned_ = std::move(opened.line);
    stream_ = owned_.get();
    device_ = opened.failure.device;
  }
  queue_.emplace(*stream_);
  const LineSettings settings = stream_->ReadSettings();
  if (const std::error_code refused = SetUp(info)) {
    status_ = kCannotOpenPort;
    ReportLineOpenFailure({device_, refused.message(), kCannotOpenPort}, screen, *clock_);
  }
  status_ = kCommOk;
  screen.WriteLine(OpeningLine(info.ComPort, settings));
}

std::error_code ModemLine::SetUp(const CallerInfo& info) {
  if (const std::error_code error = stream_->SetModemLines(true, true)) return error;
  if (const std::error_code error = stream_->EnableHardwareFlow()) return error;
  if (info.SoftwareFlow) return stream_->EnableSoftwareFlow();
  return {};
}

void ModemLine::CommClose() {
  if (stream_ == nullptr || closed_) return;
  closed_ = true;
  SendQueued(kCloseDrainSeconds);
  stream_->Deactivate();
}

bool ModemLine::WaitUntilSent(uint32_t wait_ms) {
  const uint64_t until_us = clock_->Microseconds() + uint64_t{wait_ms} * 1000;
  (void)queue_->MoveOn();  // a line that refuses reads as carrier lost below
  while (!queue_->AllSent() && !stalled_ && stream_->Carrier()) {
    const uint64_t now_us = clock_->Microseconds();
    if (now_us >= until_us) return false;
    (void)stream_->Wait(static_cast<int>(std::min<uint64_t>((until_us - now_us + 999) / 1000, kSendWaitMs)),
                        kWaitForRoom);
    (void)queue_->MoveOn();
  }
  return queue_->AllSent();
}

void ModemLine::SendQueued(uint32_t seconds) {
  if (!WaitUntilSent(seconds * 1000)) queue_->FlushTransmit();
}

void ModemLine::Send(std::string_view text) {
  Send(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void ModemLine::Send(std::span<const uint8_t> bytes) {
  if (stream_ == nullptr || closed_) {
    status_ = kPortNotOpen;
    return;
  }
  status_ = kCommOk;
  if (stalled_) {
    status_ = kNoRoomForChar;
    return;
  }
  const size_t queued = queue_->Queue(bytes);
  // Texts gather in the queue (a text file goes out a character at a time)
  // and leave together at the next look at the line, as the kit's queue
  // did, or once a good piece waits. A line that was full at the last try
  // is left alone until a look or a wait finds room.
  if (queue_->QueuedBytes() >= kHandOnAt && !queue_->WasFull()) HandOn();
  if (queued < bytes.size()) WaitForRoom(bytes.subspan(queued));
}

void ModemLine::WaitForRoom(std::span<const uint8_t> rest) {
  // Room comes only as bytes leave: a wait that sees none leave for too long ends.
  Timer waiting;
  StartTimer(waiting, *clock_);
  while (!rest.empty()) {
    if (!stream_->Carrier()) {
      status_ = kNoRoomForChar;  // nobody left to send it to
      return;
    }
    if (Waited(waiting, kStalledSeconds, *clock_)) {
      stalled_ = true;  // the caller is gone: the line reads as carrier lost
      queue_->FlushTransmit();
      status_ = kNoRoomForChar;
      return;
    }
    if (room_wait_hook_) room_wait_hook_();
    // Sleeps for room alone: input that waits is no reason to wake.
    (void)stream_->Wait(kSendWaitMs, kWaitForRoom);
    (void)queue_->MoveOn();
    const size_t queued = queue_->Queue(rest);
    if (queued > 0) StartTimer(waiting, *clock_);
    rest = rest.subspan(queued);
  }
  (void)queue_->MoveOn();
}

void ModemLine::HandOn() {
  // A line that refuses reads as carrier lost, which the caller looks at.
  if (queue_) (void)queue_->MoveOn();
}

bool ModemLine::CharReady() {
  if (stream_ == nullptr) return false;
  HandOn();
  return queue_->Ready();
}

uint8_t ModemLine::ReceiveChar() {
  if (stream_ == nullptr) {
    status_ = kPortNotOpen;
    return 255;
  }
  if (!queue_->Ready()) {
    status_ = kNoCharactersToGet;
    return 255;
  }
  status_ = kCommOk;
  return queue_->Get();
}

bool ModemLine::CarrierPresent() {
  if (!remote_) return true;
  if (stream_ == nullptr || stalled_) return false;
  HandOn();
  (void)queue_->Ready();  // a line that ended shows it on a read
  return stream_->Carrier();
}

}  // namespace ky
