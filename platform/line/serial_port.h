#pragma once
// The UART layer: the caller's line on a serial device through termios.
// The board's speed, parity, data and stop bits stay in force; the door
// only switches the data path to raw. Carrier is the DCD line where the
// device has modem lines and CLOCAL is off; otherwise (a pseudo-terminal,
// a line the board marked local) the carrier is lost when the other side
// hangs up. Close() gives the device back as found, DTR up.
#include <termios.h>

#include <string>

#include "platform/files/descriptor.h"
#include "platform/line/descriptor_line.h"
#include "platform/line/open_result.h"

namespace ky {

class SerialPort final : public DescriptorLine {
 public:
  // COMn's device (com_port 0 = COM1): $KYDOOR_COMn, else /dev/ttyS(n-1).
  static std::string DevicePath(uint16_t com_port);
  static OpenResult Open(uint16_t com_port);
  // A serial device the board opened and left open for the door, known to
  // the sysop as `device`; it is closed at the end as a device opened here.
  static OpenResult OpenDescriptor(Descriptor fd, const std::string& device);
  // A serial device the board left on the door's standard streams: read on
  // standard input, written on standard output, both left open at the end.
  static OpenResult OpenStandardStreams(const std::string& device);

  ~SerialPort() override;

  LineSettings ReadSettings() override;
  void SetModemLines(bool dtr, bool rts) override;
  void EnableHardwareFlow(size_t stop_level, size_t resume_level) override;
  void EnableSoftwareFlow(size_t stop_level, size_t resume_level) override;
  void FlushReceive() override;
  void FlushTransmit() override;
  void Close() override;

 protected:
  bool DeviceCarrier() override;

 private:
  // What was found on the line's descriptors, to be put back.
  struct Found {
    termios settings;
    int in_flags;
    int out_flags;
  };

  // The device is read on `in_fd` (which its settings and modem lines are
  // reached through) and written on `out_fd`; `owned` is closed at the end.
  static OpenResult OpenOn(Descriptor owned, int in_fd, int out_fd, const std::string& device);
  SerialPort(Descriptor owned, int in_fd, int out_fd, const Found& found, bool carrier_from_dcd);
  void SetFlag(tcflag_t termios::*field, tcflag_t bits);

  Descriptor owned_;
  int in_flags_;
  int out_flags_;
  termios found_;
  termios current_;
  bool carrier_from_dcd_;
};

}  // namespace ky
