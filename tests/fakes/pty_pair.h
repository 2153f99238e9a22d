#pragma once
// A pseudo-terminal pair standing for a serial line: the door opens the
// slave side by its path, the test plays the caller's side on the master.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "platform/files/descriptor.h"

namespace ky::testing {

class PtyPair {
 public:
  PtyPair() {
    char name[256];
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    master_.Reset(master);
    slave_.Reset(slave);
    slave_path_ = name;
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& SlavePath() const { return slave_path_; }
  int Master() const { return master_.Get(); }
  // The test's own descriptor on the slave, for reading and setting its termios.
  int Slave() const { return slave_.Get(); }
  void CloseMaster() { master_.Reset(); }

  termios SlaveSettings() const {
    termios t{};
    tcgetattr(slave_.Get(), &t);
    return t;
  }
  void SetSlaveSettings(const termios& t) const { tcsetattr(slave_.Get(), TCSANOW, &t); }

  // Reads what the door sent until `count` bytes came or nothing more arrives for a while.
  std::string ReadFromDoor(size_t count, int wait_ms = 2000) const {
    std::string got;
    char buffer[4096];
    while (got.size() < count) {
      pollfd p{master_.Get(), POLLIN, 0};
      if (poll(&p, 1, wait_ms) <= 0) break;
      const ssize_t n = read(master_.Get(), buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

 private:
  Descriptor master_;
  Descriptor slave_;
  std::string slave_path_;
};

}  // namespace ky::testing
