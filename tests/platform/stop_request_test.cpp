#include "platform/process/stop_request.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <csignal>

namespace ky {
namespace {

bool Readable(int fd) {
  pollfd pfd{fd, POLLIN, 0};
  return poll(&pfd, 1, 0) == 1 && (pfd.revents & POLLIN) != 0;
}

TEST(StopRequest, KeepsTheFirstSignalAndStaysReadable) {
  StopRequest stop;
  EXPECT_EQ(stop.Signal(), 0);
  EXPECT_FALSE(Readable(stop.Fd()));
  stop.Raise(SIGHUP);
  stop.Raise(SIGTERM);
  EXPECT_EQ(stop.Signal(), SIGHUP);
  EXPECT_TRUE(Readable(stop.Fd()));
  EXPECT_TRUE(Readable(stop.Fd()));  // a wait that comes later wakes too
}

TEST(StopRequest, ManySignalsNeverBlockTheHandler) {
  StopRequest stop;
  for (int i = 0; i < 200'000; ++i) stop.Raise(SIGINT);  // far more than a pipe holds
  EXPECT_EQ(stop.Signal(), SIGINT);
  EXPECT_TRUE(Readable(stop.Fd()));
}

}  // namespace
}  // namespace ky
