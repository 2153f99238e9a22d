#pragma once
// The FOSSIL layer: the line the board hands over, as Linux boards run
// native doors: standard input and output, an inherited socket or a
// connection to the board (see line_address.h). The door never sets speed or
// modem lines here. A terminal is switched to raw mode and both
// descriptors to non-blocking; Close() puts both back as found. kyzm runs
// on the same layer over its standard streams.
#include <termios.h>

#include <optional>
#include <string>

#include "platform/files/descriptor.h"
#include "platform/line/descriptor_stream.h"
#include "platform/line/open_result.h"

namespace ky {

class StreamLine final : public DescriptorStream {
 public:
  // `line` is the value of KYDOOR_LINE (null or empty: the standard streams).
  static OpenResult Open(const char* line);
  // An inherited descriptor that the sysop knows as `device` (the board's
  // socket named in a drop file); failures name it so.
  static OpenResult OpenDescriptor(int fd, const std::string& device);
  // The standard streams, known to the sysop as `device` (a drop file that
  // names one of them).
  static OpenResult OpenStandardStreams(const std::string& device);

  ~StreamLine() override;

  // No parity, 8 data bits, 1 stop bit at the terminal's speed; 19200 off a terminal.
  LineSettings ReadSettings() const override;
  std::error_code SetModemLines(bool, bool) override { return {}; }
  std::error_code EnableHardwareFlow() override { return {}; }
  // XON/XOFF on a terminal line.
  std::error_code EnableSoftwareFlow() override;
  void Close() override;

 private:
  // What was found on one descriptor, to be put back.
  struct Found {
    int fd = -1;
    int flags = 0;
    std::optional<termios> terminal;
  };

  StreamLine(const Found& in, const Found& out, Descriptor connection);
  // `connection`: the door's own connection (in_fd), closed with the line.
  static OpenResult TakeOverBoth(int in_fd, int out_fd, Descriptor connection, const std::string& device);
  // Notes the descriptor's state, makes it non-blocking and, on a
  // terminal, raw; an error with nothing changed when it cannot.
  static std::error_code TakeOver(int fd, Found& found);
  static void GiveBack(const Found& found);

  Found in_;
  Found out_;
  Descriptor connection_;  // the door's own connection, closed at Close(); nothing on a given line
};

}  // namespace ky
