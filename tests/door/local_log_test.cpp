#include "door/local_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>

#include "fakes/recording_screen.h"

namespace ky {
namespace {

TEST(LocalLog, LineOnTheStandardStreamsOnlyWithFAndNoOtherLine) {
  struct Case {
    std::vector<std::string> parameters;
    const char* line;  // KYDOOR_LINE, null: unset
    bool on_streams;
  } cases[] = {
      {{"/D"}, nullptr, false},
      {{"/D", "/F"}, nullptr, true},
      {{"/fxyz"}, "", true},
      {{"/F"}, "fd:3", false},
      {{"/F"}, "tcp:127.0.0.1:2323", false},
      {{"/F"}, "nonsense", false},
      {{"F"}, nullptr, false},
  };
  for (const Case& c : cases) {
    if (c.line == nullptr) {
      unsetenv("KYDOOR_LINE");
    } else {
      setenv("KYDOOR_LINE", c.line, 1);
    }
    EXPECT_EQ(LineOnStandardStreams(c.parameters), c.on_streams) << c.parameters.back() << " " << c.line;
  }
  unsetenv("KYDOOR_LINE");
}

TEST(LocalLog, WritesTheScreenKeepsAndCopies) {
  testing::RecordingScreen screen;
  std::string kept;
  std::FILE* copy = std::tmpfile();
  ASSERT_NE(copy, nullptr);
  LocalLog log(screen, copy, &kept);
  log.WriteLine("Starting up...");
  // What leaves the screen is plain UTF-8 text, sequences dropped.
  log.Write("\x1b[2J\x1b[1;31m\xFE Opening\x1b[");
  log.WriteLine("0m.");
  EXPECT_EQ(kept, "Starting up...\n\u25A0 Opening.\n");
  std::rewind(copy);
  char buffer[64] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, copy), kept.size());
  EXPECT_EQ(std::string(buffer), kept);
  std::fclose(copy);
  EXPECT_NE(screen.Text().find("Starting up..."), std::string::npos);
}

}  // namespace
}  // namespace ky
