#include "door/local_log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fakes/descriptor_pair.h"
#include "fakes/recording_screen.h"

namespace ky {
namespace {

TEST(LocalLog, NothingOfTheDoorsOnTheCallersStandardStreams) {
  CallerPlace streams;
  streams.kind = CallerPlace::Kind::kStandardStreams;
  streams.standard_streams_taken = true;
  CallerPlace held_for_the_board;  // local, /F on the streams
  held_for_the_board.standard_streams_taken = true;
  CallerPlace com;
  com.kind = CallerPlace::Kind::kComPort;
  struct Case {
    const char* what;
    CallerPlace place;
    bool has_terminal;
    std::FILE* copy;
    std::FILE* errors;
  } cases[] = {
      {"COM1 without a terminal", com, false, stdout, stdout},
      {"COM1 with a terminal", com, true, nullptr, stdout},
      {"caller on the streams", streams, false, nullptr, stderr},
      {"streams held for the board", held_for_the_board, false, nullptr, stderr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocalLinesCopy(c.place, c.has_terminal), c.copy) << c.what;
    EXPECT_EQ(RuntimeErrorStream(c.place), c.errors) << c.what;
  }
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

TEST(LocalLog, KeptLinesGoAsFarAsTheTerminalTakesThem) {
  const std::string lines = "Starting up...\nSuccessfully ended communications handler, reloading BBS up\n";
  std::string many;
  while (many.size() < 6000) many += lines;
  struct Case {
    const char* what;
    size_t room;  // free bytes of the one-page pipe nobody reads
    std::string text;
    std::string arrived;
  } cases[] = {
      {"room for all", 4096, lines, lines},
      {"more than it holds", 4096, many, many.substr(0, 4096)},
      {"full", 0, lines, ""},
  };
  for (const Case& c : cases) {
    testing::DescriptorPair pipe = testing::MakePipe();
    ASSERT_GE(fcntl(pipe.second.Get(), F_SETPIPE_SZ, 4096), 4096);
    const std::string fill(4096 - c.room, 'x');
    ASSERT_EQ(write(pipe.second.Get(), fill.data(), fill.size()), static_cast<ssize_t>(fill.size()));
    WriteKeptLines(pipe.second.Get(), c.text, 0);  // returns at once, whatever the terminal takes
    fcntl(pipe.first.Get(), F_SETFL, O_NONBLOCK);
    std::string drawn;
    char buffer[8192];
    for (ssize_t n; (n = read(pipe.first.Get(), buffer, sizeof buffer)) > 0;) drawn.append(buffer, n);
    EXPECT_EQ(drawn.substr(fill.size()), c.arrived) << c.what;
  }
}

}  // namespace
}  // namespace ky
