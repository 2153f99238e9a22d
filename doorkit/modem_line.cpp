#include "doorkit/modem_line.h"

#include <cstdlib>

#include "doorkit/crash_report.h"
#include "doorkit/door_exit.h"
#include "doorkit/timer.h"

#include "platform/line/serial_port.h"
#include "platform/line/stream_line.h"
#include "platform/line/telnet_port.h"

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
  if (!opened.port) return opened;
  const std::optional<TelnetCodec::Start> telnet =
      TelnetStartFor(ParseTelnetSetting(std::getenv("KYDOOR_TELNET")), info.TelnetLine,
                     IsSocketDescriptor(opened.port->WaitDescriptor()));
  if (telnet) opened.port = std::make_unique<TelnetPort>(std::move(opened.port), *telnet);
  return opened;
}

ModemLine::ModemLine(PortOpener opener, const Clock& clock) : opener_(std::move(opener)), clock_(&clock) {}

ModemLine::ModemLine(Port& port, const Clock& clock) : clock_(&clock), given_(&port) {}

ModemLine::~ModemLine() {
  if (owned_ && !closed_) SendQueued(kErrorDrainSeconds);
}

void ModemLine::CommOpen(const CallerInfo& info, LocalScreen& screen) {
  if (info.LocalMode) return;
  remote_ = true;
  if (given_ != nullptr) {
    port_ = given_;
  } else {
    OpenResult opened = opener_(info);
    if (!opened.port) {
      status_ = opened.failure.status;
      ReportLineOpenFailure(opened.failure, screen, *clock_);
    }
    owned_ = std::move(opened.port);
    port_ = owned_.get();
  }
  const LineSettings settings = port_->ReadSettings();
  port_->SetModemLines(true, true);
  port_->EnableHardwareFlow(kFlowStopLevel, kFlowResumeLevel);
  if (info.SoftwareFlow) port_->EnableSoftwareFlow(kFlowStopLevel, kFlowResumeLevel);
  status_ = kCommOk;
  screen.WriteLine(OpeningLine(info.ComPort, settings));
}

void ModemLine::CommClose() {
  if (port_ == nullptr || closed_) return;
  closed_ = true;
  SendQueued(kCloseDrainSeconds);
  port_->Deactivate();
}

void ModemLine::SendQueued(uint32_t seconds) {
  Timer timer;
  StartTimer(timer, *clock_);
  port_->Pump(0);
  while (port_->TransmitRoom() < Port::kTransmitBufferSize) {
    if (!CarrierPresent() || Waited(timer, seconds, *clock_)) {
      port_->FlushTransmit();
      return;
    }
    port_->Pump(kSendWaitMs);
  }
}

void ModemLine::SendChar(uint8_t character) {
  if (port_ == nullptr || closed_) {
    status_ = kPortNotOpen;
    return;
  }
  status_ = kCommOk;
  if (stalled_) {
    status_ = kNoRoomForChar;
    return;
  }
  if (port_->Put(character)) return;
  // Room comes only as bytes leave: a wait that sees none leave for too long ends.
  Timer waiting;
  StartTimer(waiting, *clock_);
  do {
    if (!port_->Carrier()) {
      status_ = kNoRoomForChar;  // nobody left to send it to
      return;
    }
    if (Waited(waiting, kStalledSeconds, *clock_)) {
      stalled_ = true;  // the caller is gone: the line reads as carrier lost
      port_->FlushTransmit();
      status_ = kNoRoomForChar;
      return;
    }
    if (room_wait_hook_) room_wait_hook_();
    port_->Pump(kSendWaitMs);
  } while (!port_->Put(character));
}

bool ModemLine::CharReady() {
  if (port_ == nullptr) return false;
  port_->Pump(0);
  return port_->Ready();
}

uint8_t ModemLine::ReceiveChar() {
  if (port_ == nullptr) {
    status_ = kPortNotOpen;
    return 255;
  }
  if (!port_->Ready()) {
    status_ = kNoCharactersToGet;
    return 255;
  }
  status_ = kCommOk;
  return port_->Get();
}

bool ModemLine::CarrierPresent() {
  if (!remote_) return true;
  if (port_ == nullptr || stalled_) return false;
  port_->Pump(0);
  return port_->Carrier();
}

}  // namespace ky
