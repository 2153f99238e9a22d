#include "platform/line/line_spec.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(LineSpecTest, NamesTheLine) {
  using Kind = LineSpec::Kind;
  struct Case {
    const char* value;
    Kind kind;
    int descriptor;
    const char* host;
    const char* port;
  } cases[] = {
      {"", Kind::kStandardStreams, -1, "", ""},
      {"fd:0", Kind::kDescriptor, 0, "", ""},
      {"fd:17", Kind::kDescriptor, 17, "", ""},
      {"tcp:127.0.0.1:2323", Kind::kTcp, -1, "127.0.0.1", "2323"},
      {"tcp:bbs.local:23", Kind::kTcp, -1, "bbs.local", "23"},
      {"tcp:[::1]:65535", Kind::kTcp, -1, "::1", "65535"},
  };
  for (const Case& c : cases) {
    const auto spec = ParseLineSpec(c.value);
    ASSERT_TRUE(spec.has_value()) << c.value;
    EXPECT_EQ(spec->kind, c.kind) << c.value;
    EXPECT_EQ(spec->descriptor, c.descriptor) << c.value;
    EXPECT_EQ(spec->host, c.host) << c.value;
    EXPECT_EQ(spec->port, c.port) << c.value;
  }
}

TEST(LineSpecTest, RefusesWhatNamesNoLine) {
  for (const char* value : {"stdio", "fd:", "fd:-1", "fd:3x", "fd:99999999999", "tcp:", "tcp:host",
                            "tcp::23", "tcp:host:", "tcp:host:0", "tcp:host:65536", "tcp:host:http",
                            "udp:host:23", "FD:3"}) {
    EXPECT_FALSE(ParseLineSpec(value).has_value()) << value;
  }
}

}  // namespace
}  // namespace ky
