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

}  // namespace
}  // namespace ky
