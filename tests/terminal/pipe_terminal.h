#pragma once
// A TerminalRenderer on pipes instead of a terminal, for tests: the test
// types bytes into one pipe and reads what was drawn from the other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/console/terminal_renderer.h"

namespace ky {

class PipeTerminal {
 public:
  explicit PipeTerminal(const char* term, int rows = 25, int columns = 80) {
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LINES", std::to_string(rows).c_str(), 1);  // a pipe has no window size
    setenv("COLUMNS", std::to_string(columns).c_str(), 1);
    EXPECT_EQ(pipe(keys_), 0);
    EXPECT_EQ(pipe(output_), 0);
    fcntl(output_[0], F_SETFL, O_NONBLOCK);
    renderer_.emplace(model, TerminalDevice{keys_[0], output_[1], term});
    Drain();
  }
  ~PipeTerminal() {
    renderer_.reset();
    for (int fd : {keys_[0], keys_[1], output_[0], output_[1]}) close(fd);
  }
  void Type(std::string_view bytes) { EXPECT_EQ(write(keys_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // Everything drawn since the last call.
  std::string Drain() {
    std::string drawn;
    char buffer[4096];
    ssize_t n;
    while ((n = read(output_[0], buffer, sizeof buffer)) > 0) drawn.append(buffer, n);
    return drawn;
  }
  TerminalRenderer& renderer() { return *renderer_; }

  ScreenModel model;

 private:
  int keys_[2] = {-1, -1};
  int output_[2] = {-1, -1};
  std::optional<TerminalRenderer> renderer_;
};

}  // namespace ky
