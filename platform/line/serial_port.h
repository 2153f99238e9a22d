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
#include "platform/line/descriptor_stream.h"
#include "platform/line/open_result.h"

namespace ky {

class SerialPort final : public DescriptorStream {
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

  LineSettings ReadSettings() const override;
  // On a device without modem lines (a pseudo-terminal) there is nothing
  // to set, and nothing fails.
  std::error_code SetModemLines(bool dtr, bool rts) override;
  std::error_code EnableHardwareFlow() override { return SetFlag(&termios::c_cflag, CRTSCTS); }
  std::error_code EnableSoftwareFlow() override { return SetFlag(&termios::c_iflag, IXON | IXOFF); }
  std::error_code DiscardInput() override { return Discard(TCIFLUSH); }
  std::error_code DiscardOutput() override { return Discard(TCOFLUSH); }
  void Close() override;

 protected:
  bool DeviceCarrier() const override;

 private:
  // What was found on the line's descriptors, to be put back.
  struct Found {
    termios settings;
    int in_flags;
    int out_flags;
    bool has_modem_lines;
  };

  // The device is read on `in_fd` (which its settings and modem lines are
  // reached through) and written on `out_fd`; `owned` is closed at the end.
  static OpenResult OpenOn(Descriptor owned, int in_fd, int out_fd, const std::string& device);
  SerialPort(Descriptor owned, int in_fd, int out_fd, const Found& found);
  std::error_code SetFlag(tcflag_t termios::*field, tcflag_t bits);
  std::error_code Discard(int queue);

  Descriptor owned_;
  termios found_;
  termios current_;
  bool has_modem_lines_;
};

}  // namespace ky
