#include "platform/line/line_address.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(LineAddressTest, NamesTheLine) {
  using Kind = LineAddress::Kind;
  struct Case {
    const char* value;
    Kind kind;
    int descriptor;
    const char* host;
    const char* port;
    const char* path = "";
  } cases[] = {
      {"", Kind::kStandardStreams, -1, "", ""},
      {"fd:0", Kind::kDescriptor, 0, "", ""},
      {"fd:17", Kind::kDescriptor, 17, "", ""},
      {"tcp:127.0.0.1:2323", Kind::kTcp, -1, "127.0.0.1", "2323"},
      {"tcp:bbs.local:23", Kind::kTcp, -1, "bbs.local", "23"},
      {"tcp:[::1]:65535", Kind::kTcp, -1, "::1", "65535"},
      {"unix:/run/bbs/node1.sock", Kind::kUnix, -1, "", "", "/run/bbs/node1.sock"},
      {"unix:node1.sock", Kind::kUnix, -1, "", "", "node1.sock"},
  };
  for (const Case& c : cases) {
    const auto address = ParseLineAddress(c.value);
    ASSERT_TRUE(address.has_value()) << c.value;
    EXPECT_EQ(address->kind, c.kind) << c.value;
    EXPECT_EQ(address->descriptor, c.descriptor) << c.value;
    EXPECT_EQ(address->host, c.host) << c.value;
    EXPECT_EQ(address->port, c.port) << c.value;
    EXPECT_EQ(address->path, c.path) << c.value;
  }
}

TEST(LineAddressTest, RefusesWhatNamesNoLine) {
  for (const char* value : {"stdio", "fd:", "fd:-1", "fd:3x", "fd:99999999999", "tcp:", "tcp:host",
                            "tcp::23", "tcp:host:", "tcp:host:0", "tcp:host:65536", "tcp:host:http",
                            "udp:host:23", "FD:3", "unix:", "UNIX:/x"}) {
    EXPECT_FALSE(ParseLineAddress(value).has_value()) << value;
  }
}

}  // namespace
}  // namespace ky
