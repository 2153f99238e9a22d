// Every number a caller can type at the door's three number prompts, 0 to
// 99999 and the 16-bit edges: the game prompt, the join prompt's empire and
// the list prompt's game. None may come out of its range, wrapped or not.
#include <gtest/gtest.h>

#include <string>

#include "door/listing_commands.h"
#include "door/membership_commands.h"
#include "door/read_number.h"
#include "registry/records.h"

namespace ky {
namespace {

// 32767 and 32768 (the sign), 65535 to 65537 and 65547 (which wrap to -1, 0,
// 1 and 11), 98315 (wraps to 32779 - 65536), 131073 (twice round to 1).
const char* const kSixteenBitEdges[] = {"32767", "32768", "65535", "65536", "65537",
                                        "65547", "98315", "131073", "999999"};

TEST(TypedNumbers, GamePromptFinishesOnlyOnOneDigitFromOneToFive) {
  // Digits 0 and 6 to 9 are not taken; two digits 1 to 5 make 11 or more.
  for (int n = 0; n <= 99999; ++n) {
    const std::string typed = std::to_string(n);
    LineEditor prompt(2, NumberRules(kGameCount));
    for (char key : typed + "\r") prompt.Press(static_cast<uint8_t>(key));
    int taken = 0;
    char digit = 0;
    for (char key : typed) {
      if (key >= '1' && key <= '5') ++taken, digit = digit ? digit : key;
    }
    ASSERT_EQ(prompt.Done(), taken == 1) << typed;
    if (prompt.Done()) {
      ASSERT_EQ(prompt.Line(), std::string(1, digit)) << typed;
    }
  }
}

TEST(TypedNumbers, JoinPromptNamesEmpiresOneToElevenAndNoOther) {
  for (int n = 0; n <= 99999; ++n) {
    const JoinAnswer answer = InterpretJoinAnswer(std::to_string(n));
    if (n == 0) {
      ASSERT_EQ(answer.kind, JoinAnswer::Kind::kNoCommand);
    } else if (n <= kEmpireCount) {
      ASSERT_EQ(answer.kind, JoinAnswer::Kind::kEmpire) << n;
      ASSERT_EQ(answer.empire, n);
    } else {
      ASSERT_EQ(answer.kind, JoinAnswer::Kind::kBadNumber) << n;
    }
  }
  for (const char* edge : kSixteenBitEdges) {
    EXPECT_EQ(InterpretJoinAnswer(edge).kind, JoinAnswer::Kind::kBadNumber) << edge;
  }
  struct {
    const char* answer;
    JoinAnswer::Kind kind;
    int16_t empire;
  } shapes[] = {
      {"1 1", JoinAnswer::Kind::kEmpire, 11},  {"1a2", JoinAnswer::Kind::kBadNumber, 0},
      {"011", JoinAnswer::Kind::kNoCommand, 0}, {"-5", JoinAnswer::Kind::kNoCommand, 0},
      {"", JoinAnswer::Kind::kNoCommand, 0},    {"q", JoinAnswer::Kind::kQuit, 0},
      {"Q9", JoinAnswer::Kind::kQuit, 0},
  };
  for (const auto& s : shapes) {
    EXPECT_EQ(InterpretJoinAnswer(s.answer).kind, s.kind) << s.answer;
    EXPECT_EQ(InterpretJoinAnswer(s.answer).empire, s.empire) << s.answer;
  }
}

TEST(TypedNumbers, ListPromptGoesByTheFirstDigitFromOneToFive) {
  for (int n = 0; n <= 99999; ++n) {
    const std::string typed = std::to_string(n);
    const std::optional<int16_t> game = ListAnswerGame(typed, 3);
    if (typed[0] >= '1' && typed[0] <= '5') {
      ASSERT_EQ(game, typed[0] - '0') << typed;
    } else {
      ASSERT_EQ(game, std::nullopt) << typed;
    }
  }
  for (const char* edge : kSixteenBitEdges) {
    const bool named = edge[0] >= '1' && edge[0] <= '5';
    EXPECT_EQ(ListAnswerGame(edge, 1), named ? std::optional<int16_t>(edge[0] - '0') : std::nullopt) << edge;
  }
  EXPECT_EQ(ListAnswerGame("+", 2), 3);
  EXPECT_EQ(ListAnswerGame("+", 5), std::nullopt);
  EXPECT_EQ(ListAnswerGame("-", 2), 1);
  EXPECT_EQ(ListAnswerGame("-", 1), std::nullopt);
  EXPECT_EQ(ListAnswerGame("?", 4), std::nullopt);
  EXPECT_EQ(ListAnswerGame("", 4), std::nullopt);
}

}  // namespace
}  // namespace ky
