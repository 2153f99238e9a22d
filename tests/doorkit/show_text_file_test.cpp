#include "doorkit/show_text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "fakes/scratch_dir.h"
#include "kit_fixture.h"

namespace ky {
namespace {

using testing::KitTest;

const std::string kPause =
    " \r\n"
    "\x1b[1;31m          Please Press any key to Continue... "
    "\x1b[8m \x1b[1D"
    "\x1b[0m \x1b[1;37m\r\n"
    " \r\n";

std::string Lines(int first, int last, const char* end) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + end;
  return text;
}

class ShowTextFileTest : public KitTest {
 protected:
  ShowTextFileTest() { Remote(); }
  testing::ScratchDir dir{true};
};

TEST_F(ShowTextFileTest, PausesAfterLines14And35) {
  dir.Write("GAME1/SCORE.LOG", Lines(1, 40, "\r\n"));
  port.Feed("ab");
  ShowTextFile(kit, "GAME1\\SCORE.LOG");
  EXPECT_EQ(port.Sent(), Lines(1, 14, "\r\n") + kPause + Lines(15, 35, "\r\n") + kPause + Lines(36, 40, "\r\n"));
  EXPECT_FALSE(line.CharReady());  // one key per pause
}

TEST_F(ShowTextFileTest, FileContentsAsTheyAre) {
  struct {
    const char* name;
    std::string bytes;
    std::string sent;
  } cases[] = {
      {"LF-only lines", Lines(1, 40, "\n"), Lines(1, 40, "")},
      {"last line without end", "one\r\ntwo", "one\r\ntwo"},
      {"macros and ANSI", "$RED$@USER@\x1b[1;32m!", "$RED$@USER@\x1b[1;32m!"},
      {"Ctrl-Z ends the text", "shown\x1a" "hidden", "shown"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    dir.Write("TEXT.TXT", c.bytes);
    port.ClearSent();
    ShowTextFile(kit, "TEXT.TXT");
    EXPECT_EQ(port.Sent(), c.sent) << c.name;
  }
}

TEST_F(ShowTextFileTest, ReadOnlyFileIsShown) {
  chmod(dir.Write("GAME1/SCORE.LOG", "score\r\n").c_str(), 0444);
  ShowTextFile(kit, "game1\\score.log");
  EXPECT_EQ(port.Sent(), "score\r\n");
}

TEST_F(ShowTextFileTest, MissingOrUnreadableFileIsReported) {
  const std::string not_found = "File not found:GAME1\\SCORE.LOG, please report to SysOp.\r\n";
  ShowTextFile(kit, "GAME1\\SCORE.LOG");
  EXPECT_EQ(port.Sent(), not_found);
  EXPECT_EQ(kit.screen.Dump(1, 1), "File not found:GAME1\\SCORE.LOG, please report to SysOp.\n");
  std::filesystem::create_directories(dir / "GAME1/SCORE.LOG");  // a directory is no file
  port.ClearSent();
  ShowTextFile(kit, "GAME1\\SCORE.LOG");
  EXPECT_EQ(port.Sent(), not_found);
  if (geteuid() != 0) {  // root reads every file
    chmod(dir.Write("SECRET.LOG", "x").c_str(), 0);
    port.ClearSent();
    ShowTextFile(kit, "SECRET.LOG");
    EXPECT_EQ(port.Sent(), "File not found:SECRET.LOG, please report to SysOp.\r\n");
  }
}

TEST_F(ShowTextFileTest, SilenceAtThePauseEndsTheVisit) {
  dir.Write("LONG.TXT", Lines(1, 20, "\r\n"));
  EXPECT_EQ(ExitCodeOf([&] { ShowTextFile(kit, "LONG.TXT"); }), 0);
  EXPECT_EQ(port.Sent(), Lines(1, 14, "\r\n") + kPause.substr(0, kPause.find("\x1b[0m")) + "\a\r\n\a\r\n");
}

}  // namespace
}  // namespace ky
