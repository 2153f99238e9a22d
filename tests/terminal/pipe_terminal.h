#pragma once
// A TerminalRenderer on pipes instead of a terminal, for tests: the test
// types bytes into one pipe and reads what was drawn from the other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "fakes/descriptor_pair.h"
#include "platform/console/terminal_renderer.h"

namespace ky {

class PipeTerminal {
 public:
  explicit PipeTerminal(const char* term, int rows = 25, int columns = 80) {
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LINES", std::to_string(rows).c_str(), 1);  // a pipe has no window size
    setenv("COLUMNS", std::to_string(columns).c_str(), 1);
    EXPECT_TRUE(keys_.first.Valid());
    EXPECT_TRUE(output_.first.Valid());
    fcntl(output_.first.Get(), F_SETFL, O_NONBLOCK);
    renderer_.emplace(model, TerminalDevice{keys_.first.Get(), output_.second.Get(), term});
    Drain();
  }
  void Type(std::string_view bytes) { EXPECT_EQ(write(keys_.second.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // Everything drawn since the last call.
  std::string Drain() {
    std::string drawn;
    char buffer[4096];
    ssize_t n;
    while ((n = read(output_.first.Get(), buffer, sizeof buffer)) > 0) drawn.append(buffer, n);
    return drawn;
  }
  TerminalRenderer& renderer() { return *renderer_; }
  // Fills the pipe the frames go through until only `room` bytes are free
  // (of a pipe limited to one page by LimitOutput).
  void Refill(int room) {
    const std::string fill(4096 - room, 'x');
    EXPECT_EQ(write(output_.second.Get(), fill.data(), fill.size()), static_cast<ssize_t>(fill.size()));
  }
  // Makes the pipe the frames go through hold no more than `bytes`.
  void LimitOutput(int bytes) { EXPECT_GE(fcntl(output_.second.Get(), F_SETPIPE_SZ, bytes), bytes); }

  ScreenModel model;

 private:
  testing::DescriptorPair keys_ = testing::MakePipe();
  testing::DescriptorPair output_ = testing::MakePipe();
  std::optional<TerminalRenderer> renderer_;  // after the pipes, so it goes before them
};

}  // namespace ky
