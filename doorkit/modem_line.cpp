#include "doorkit/modem_line.h"

#include <unistd.h>

#include <cstdlib>

#include "doorkit/crash_report.h"
#include "doorkit/door_exit.h"

#include "platform/line/serial_port.h"
#include "platform/line/stream_line.h"

namespace ky {

std::string LineOpenMessage(const LineOpenFailure& failure) {
  return "Cannot open the modem line " + failure.device + ": " + failure.reason + ".";
}

void ReportLineOpenFailure(const LineOpenFailure& failure, LocalScreen& screen, const Clock& clock) {
  const int log_fd = OpenCrashLog();
  screen.WriteLine("");
  WriteCrashEntry(log_fd, LineOpenMessage(failure), screen, clock);
  screen.WriteLine("");
  if (log_fd >= 0) close(log_fd);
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
  if (info.UseFossil) return StreamLine::Open(std::getenv("KYDOOR_LINE"));
  return SerialPort::Open(info.ComPort);
}

ModemLine::ModemLine(PortOpener opener, const Clock& clock) : opener_(std::move(opener)), clock_(&clock) {}

ModemLine::ModemLine(Port& port) : given_(&port) {}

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
  for (int waits = 0; waits < kCloseDrainWaits; ++waits) {
    port_->Pump(waits == 0 ? 0 : kSendWaitMs);
    if (port_->TransmitRoom() == Port::kTransmitBufferSize || !port_->Carrier()) break;
  }
  port_->Deactivate();
}

void ModemLine::SendChar(uint8_t character) {
  if (port_ == nullptr || closed_) {
    status_ = kPortNotOpen;
    return;
  }
  status_ = kCommOk;
  while (!port_->Put(character)) {
    if (!port_->Carrier()) {
      status_ = kNoRoomForChar;  // nobody left to send it to
      return;
    }
    port_->Pump(kSendWaitMs);
  }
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
  if (port_ == nullptr) return false;
  port_->Pump(0);
  return port_->Carrier();
}

}  // namespace ky
