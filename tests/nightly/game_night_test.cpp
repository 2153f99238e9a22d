#include "nightly/game_night.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(GameNight, EmpireCodes) {
  std::string codes;
  for (int m = 1; m <= 11; ++m) codes.push_back(EmpireCode(m));
  EXPECT_EQ(codes, "123456789ab");
}

// A game of eleven named players, all with turn files and computer play off.
struct Game {
  PlayerNameRecord names = DefaultPlayerNames();
  PlayerOptionRecord options = DefaultPlayerOptions();
  TurnFiles turns{};
  Game() {
    for (int m = 1; m <= 11; ++m) names.Names[m - 1] = "Player " + std::to_string(m);
    turns.fill(true);
  }
  std::string Night(int limit = 5) { return PlayGameNight(names, options, turns, limit); }
};

TEST(GameNight, PlayersCount) {
  Game game;
  EXPECT_EQ(CountPlayers(game.names), 11);
  game.names.Names[0] = std::string(kNoPlayerYet);
  game.names.Names[1] = std::string(kNotInUse);
  game.names.Names[2] = std::string(kComputerOperated);
  EXPECT_EQ(CountPlayers(game.names), 9);
  EXPECT_EQ(CountPlayers(DefaultPlayerNames()), 0);
}

TEST(GameNight, ComputerPlayList) {
  Game all_in;
  EXPECT_EQ(all_in.Night(), "");

  Game free_ends;  // empires 10 and 11 free
  free_ends.names.Names[9] = std::string(kNoPlayerYet);
  free_ends.names.Names[10] = std::string(kNoPlayerYet);
  free_ends.turns[9] = free_ends.turns[10] = false;
  EXPECT_EQ(free_ends.Night(), "ab");

  Game mixed;
  mixed.names.Names[2] = std::string(kComputerOperated);
  mixed.options.Entries[4].ComputerPlay = 1;  // on, no turn file: played
  mixed.turns[4] = false;
  mixed.options.Entries[5].ComputerPlay = 1;  // on, but sent a turn: not played
  mixed.options.Entries[7].ComputerPlay = 2;  // any non-zero value is on
  mixed.turns[7] = false;
  mixed.turns[8] = false;                      // off, no turn file: only counted
  mixed.names.Names[9] = std::string(kNotInUse);
  mixed.names.Names[10] = std::string(kNotInUse);
  mixed.options.Entries[10].ComputerPlay = 1;
  mixed.turns[10] = false;
  EXPECT_EQ(mixed.Night(), "358b");
}

TEST(GameNight, MissedTurnsCountResetAndSkip) {
  Game game;
  game.turns[0] = false;
  game.options.Entries[0].MissedTurns = 2;
  game.options.Entries[1].MissedTurns = 4;  // sent a turn: back to 0
  game.names.Names[2] = std::string(kComputerOperated);
  game.turns[2] = false;
  game.options.Entries[2].MissedTurns = 3;  // never changes
  game.names.Names[3] = std::string(kNotInUse);
  game.turns[3] = false;
  game.options.Entries[3].MissedTurns = 1;  // never changes
  game.names.Names[4] = std::string(kNoPlayerYet);
  game.turns[4] = false;                     // free empires count too
  game.options.Entries[6].MissedTurns = 255;
  game.turns[6] = false;                     // stops at 255
  game.Night(300);
  const int expected[11] = {3, 0, 3, 1, 1, 0, 255, 0, 0, 0, 0};
  for (int m = 0; m < 11; ++m) EXPECT_EQ(game.options.Entries[m].MissedTurns, expected[m]) << m + 1;
}

TEST(GameNight, TakeOverWhenTheCountPassesTheLimit) {
  Game game;
  game.turns[0] = game.turns[1] = false;
  game.options.Entries[0].MissedTurns = 5;  // sixth miss with Y = 5
  game.options.Entries[1].MissedTurns = 4;  // fifth miss: not yet
  game.options.Entries[0].ComputerPlay = 0;
  EXPECT_EQ(game.Night(5), "");  // taken over tonight, played from the next night
  EXPECT_EQ(game.names.Names[0], kComputerOperated);
  EXPECT_EQ(game.options.Entries[0].MissedTurns, 0);
  EXPECT_EQ(game.names.Names[1], "Player 2");
  EXPECT_EQ(game.options.Entries[1].MissedTurns, 5);
  EXPECT_EQ(game.Night(5), "1");
  EXPECT_EQ(game.names.Names[1], kComputerOperated);
}

TEST(GameNight, LimitZeroTakesOverEveryMissAtOnce) {
  Game game;
  game.turns[3] = false;
  game.Night(0);
  EXPECT_EQ(game.names.Names[3], kComputerOperated);
  EXPECT_EQ(game.names.Names[4], "Player 5");
}

TEST(GameNight, NegativeLimitTakesNobodyOver) {
  Game game;
  game.turns[3] = false;
  game.Night(-25536);
  for (int m = 1; m <= 11; ++m) EXPECT_EQ(game.names.Names[m - 1], "Player " + std::to_string(m));
  EXPECT_EQ(game.options.Entries[3].MissedTurns, 1);
}

TEST(GameNight, CountStuckAt255NeverPassesLimit255) {
  Game game;
  game.turns[0] = false;
  game.options.Entries[0].MissedTurns = 255;
  game.Night(255);
  EXPECT_EQ(game.names.Names[0], "Player 1");
  EXPECT_EQ(game.options.Entries[0].MissedTurns, 255);
}

}  // namespace
}  // namespace ky
