#include "door/membership_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/kit_fixture.h"
#include "fakes/scratch_dir.h"
#include "registry/file_names.h"
#include "registry/registry_files.h"

namespace ky {
namespace {

// The door on a scratch board, a caller on the in-memory line.
class JoinGameTest : public testing::KitTest {
 protected:
  JoinGameTest() {
    Remote();
    kit.caller.CallerName = "Ann Example";
  }

  bool Said(const std::string& text) const { return port.Sent().find(text) != std::string::npos; }

  testing::ScratchDir dir{true};
  Door door{kit, {}};
};

TEST_F(JoinGameTest, ACallerNamedLikeAPlaceholderCannotJoin) {
  for (const char* name : {"NO PLAYER YET", "computer operated  ", "Not In Use"}) {
    kit.caller.CallerName = name;
    port.ClearSent();
    port.Feed("1\r  5\r");  // what a join would take: game, the help's two pauses, an empire
    JoinGame(door);
    EXPECT_TRUE(Said("Your name is reserved by the game, so you cannot join a game under it.")) << name;
    EXPECT_FALSE(Said("Which game")) << name;
    EXPECT_FALSE(FileExists(PlayerNameFileName(1))) << name;
    EXPECT_FALSE(door.PlaysIn(1)) << name;
  }
}

TEST_F(JoinGameTest, NumbersAtTheEmpirePromptAreCheckedAsTyped) {
  EnsureAndReadGame(1, [] {});  // as the welcome scan leaves the board
  // Game 1, the help's two pauses, then the answers: 32768 and up read as
  // 16-bit numbers would be negative (32768), 1 (65537) or 11 (65547).
  port.Feed("1\r  32767\r32768\r65537\r65547\r99999\r12\r0\r11\r");
  JoinGame(door);
  const std::string sent = port.Sent();
  size_t bad = 0;
  for (size_t at = sent.find("You have entered in a bad #"); at != std::string::npos;
       at = sent.find("You have entered in a bad #", at + 1)) {
    ++bad;
  }
  EXPECT_EQ(bad, 6u);
  EXPECT_TRUE(Said(" Input entered is not a valid command "));
  EXPECT_TRUE(Said(" Ok you are now "));
  EXPECT_EQ(door.SlotIn(1), 11);
  const PlayerNameRecord names = ReadPlayerNames(1);
  for (int m = 0; m < 10; ++m) EXPECT_EQ(names.Names[m], kNoPlayerYet) << m + 1;
  EXPECT_EQ(names.Names[10], "Ann Example");
}

}  // namespace
}  // namespace ky
