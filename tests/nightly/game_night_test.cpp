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
    for (int m = 1; m <= 11; ++m) names.names[m - 1] = "Player " + std::to_string(m);
    turns.fill(true);
  }
  std::string Night(int limit = 5) { return PlayGameNight(names, options, turns, limit); }
};

TEST(GameNight, PlayersCount) {
  Game game;
  EXPECT_EQ(CountPlayers(game.names), 11);
  game.names.names[0] = std::string(kNoPlayerYet);
  game.names.names[1] = std::string(kNotInUse);
  game.names.names[2] = std::string(kComputerOperated);
  EXPECT_EQ(CountPlayers(game.names), 9);
  EXPECT_EQ(CountPlayers(DefaultPlayerNames()), 0);
}

TEST(GameNight, ComputerPlayList) {
  Game all_in;
  EXPECT_EQ(all_in.Night(), "");

  Game free_ends;  // empires 10 and 11 free
  free_ends.names.names[9] = std::string(kNoPlayerYet);
  free_ends.names.names[10] = std::string(kNoPlayerYet);
  free_ends.turns[9] = free_ends.turns[10] = false;
  EXPECT_EQ(free_ends.Night(), "ab");

  Game mixed;
  mixed.names.names[2] = std::string(kComputerOperated);
  mixed.options.entries[4].computer_play = 1;  // on, no turn file: played
  mixed.turns[4] = false;
  mixed.options.entries[5].computer_play = 1;  // on, but sent a turn: not played
  mixed.options.entries[7].computer_play = 2;  // any non-zero value is on
  mixed.turns[7] = false;
  mixed.turns[8] = false;                      // off, no turn file: only counted
  mixed.names.names[9] = std::string(kNotInUse);
  mixed.names.names[10] = std::string(kNotInUse);
  mixed.options.entries[10].computer_play = 1;
  mixed.turns[10] = false;
  EXPECT_EQ(mixed.Night(), "358b");
}

TEST(GameNight, MissedTurnsCountResetAndSkip) {
  Game game;
  game.turns[0] = false;
  game.options.entries[0].missed_turns = 2;
  game.options.entries[1].missed_turns = 4;  // sent a turn: back to 0
  game.names.names[2] = std::string(kComputerOperated);
  game.turns[2] = false;
  game.options.entries[2].missed_turns = 3;  // never changes
  game.names.names[3] = std::string(kNotInUse);
  game.turns[3] = false;
  game.options.entries[3].missed_turns = 1;  // never changes
  game.names.names[4] = std::string(kNoPlayerYet);
  game.turns[4] = false;                     // free empires count too
  game.options.entries[6].missed_turns = 255;
  game.turns[6] = false;                     // stops at 255
  game.Night(300);
  const int expected[11] = {3, 0, 3, 1, 1, 0, 255, 0, 0, 0, 0};
  for (int m = 0; m < 11; ++m) EXPECT_EQ(game.options.entries[m].missed_turns, expected[m]) << m + 1;
}

TEST(GameNight, TakeOverWhenTheCountPassesTheLimit) {
  Game game;
  game.turns[0] = game.turns[1] = false;
  game.options.entries[0].missed_turns = 5;  // sixth miss with Y = 5
  game.options.entries[1].missed_turns = 4;  // fifth miss: not yet
  game.options.entries[0].computer_play = 0;
  EXPECT_EQ(game.Night(5), "");  // taken over tonight, played from the next night
  EXPECT_EQ(game.names.names[0], kComputerOperated);
  EXPECT_EQ(game.options.entries[0].missed_turns, 0);
  EXPECT_EQ(game.names.names[1], "Player 2");
  EXPECT_EQ(game.options.entries[1].missed_turns, 5);
  EXPECT_EQ(game.Night(5), "1");
  EXPECT_EQ(game.names.names[1], kComputerOperated);
}

TEST(GameNight, LimitZeroTakesOverEveryMissAtOnce) {
  Game game;
  game.turns[3] = false;
  game.Night(0);
  EXPECT_EQ(game.names.names[3], kComputerOperated);
  EXPECT_EQ(game.names.names[4], "Player 5");
}

TEST(GameNight, NegativeLimitTakesNobodyOver) {
  Game game;
  game.turns[3] = false;
  game.Night(-25536);
  for (int m = 1; m <= 11; ++m) EXPECT_EQ(game.names.names[m - 1], "Player " + std::to_string(m));
  EXPECT_EQ(game.options.entries[3].missed_turns, 1);
}

TEST(GameNight, CountStuckAt255NeverPassesLimit255) {
  Game game;
  game.turns[0] = false;
  game.options.entries[0].missed_turns = 255;
  game.Night(255);
  EXPECT_EQ(game.names.names[0], "Player 1");
  EXPECT_EQ(game.options.entries[0].missed_turns, 255);
}

}  // namespace
}  // namespace ky
