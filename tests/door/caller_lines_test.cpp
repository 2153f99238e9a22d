// Every text the door sends the caller outside its fixed screens fits the
// caller's screen: no line passes kCallerTextWidth columns, after the kit's
// macro expansion with the longest values a run can have and with the
// longest values of the texts' own fields.
#include "door/caller_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "door/door_texts.h"
#include "door/empire_table.h"
#include "door/file_stamp.h"
#include "door/fixed_screens.h"
#include "door/menu.h"
#include "door/registry_wait.h"
#include "door/shared_screens.h"
#include "doorkit/drop_files.h"
#include "doorkit/macros.h"
#include "doorkit/output.h"
#include "doorkit/show_text_file.h"
#include "doorkit/sysop_keys.h"
#include "doorkit/transfer_file.h"
#include "platform/console/ansi_parser.h"
#include "registry/file_names.h"
#include "registry/records.h"
#include "registry/registry_files.h"

namespace ky {
namespace {

// The columns each line takes on the caller's terminal: a printed byte one
// (code page 437, or the UTF-8 of one), a cursor move to the right its
// count, to the left back; CR starts the line again, LF ends it.
class LineWidths final : public AnsiSink {
 public:
  void OnEvent(const AnsiEvent& event) override {
    switch (event.kind) {
      case AnsiEvent::Kind::kPrint: Move(static_cast<int>(event.text.size())); break;
      case AnsiEvent::Kind::kControl:
        if (event.byte == '\r') column_ = 0;
        if (event.byte == '\b') Move(-1);
        if (event.byte == '\n') EndLine();
        break;
      case AnsiEvent::Kind::kCsi:
        if (event.byte == 'C') Move(std::max(event.Param(0, 1), 1));
        if (event.byte == 'D') Move(-std::max(event.Param(0, 1), 1));
        break;
      case AnsiEvent::Kind::kEscape: break;
    }
  }
  void EndLine() {
    widths.push_back(widest_);
    widest_ = column_;
  }
  std::vector<int> widths;

 private:
  void Move(int columns) {
    column_ = std::max(column_ + columns, 0);
    widest_ = std::max(widest_, column_);
  }
  int column_ = 0;
  int widest_ = 0;
};

// The run's macro values at their longest: the longest caller name a drop
// file gives and the most minutes a drop file grants.
const std::string kLongestUser(kMaxCallerName, 'W');
const MacroValues kLongestValues{kBoardName, kLongestUser, kPCBoardTimeLimitCap};

// Each piece as the kit sends it: macros expanded, a line end after a line.
std::vector<int> WidthsOf(const ScreenText& text) {
  AnsiParser parser;
  LineWidths lines;
  for (const TextPiece& piece : text) {
    std::string expanded = piece.text.substr(0, kMaxTextLength);
    ExpandMacros(expanded, kMaxTextLength, kLongestValues);
    parser.Feed(expanded, lines);
    if (piece.line_end) parser.Feed("\r\n", lines);
  }
  lines.EndLine();  // what a prompt leaves open
  return lines.widths;
}

ScreenText Lines(std::initializer_list<std::string> texts) {
  ScreenText out;
  for (const std::string& text : texts) out.push_back(Line(text));
  return out;
}

// The longest field values: game 5, empire 11 (two digits), every faction,
// a date with a four-digit year, a name filling the registry's field.
constexpr int kLastGame = kGameCount;
constexpr int kLastEmpire = kEmpireCount;

PlayerNameRecord FullNames() {
  PlayerNameRecord names;
  for (std::string& name : names.Names) name = std::string(kNameCapacity, 'N');
  return names;
}

PlayerOptionRecord FullAliases() {
  PlayerOptionRecord options;
  for (PlayerOptionEntry& entry : options.Entries) entry.Alias = std::string(kAliasCapacity, 'A');
  return options;
}

struct Case {
  std::string what;
  ScreenText text;
};

std::vector<Case> EveryCallerText() {
  const std::string stamp = StampText(LocalTime{2099, 12, 31, 23, 59, 59});
  std::vector<Case> cases = {
      {"opening scan", Lines({std::string(kWelcomeLine), SearchingLine(), NotInAnyGameLine(),
                              std::string(kUserFileCreationLine)})},
      {"press a key (found)", {Text(std::string(kFoundPressKey))}},
      {"press a key (not found)", {Text(std::string(kNotFoundPressKey))}},
      {"menu box", MenuBox()},
      {"menu prompt", {Text(std::string(kMenuPrompt))}},
      {"invalid command", Lines({std::string(kInvalidCommand)})},
      {"game prompts", Lines({std::string(kGamePromptDash), std::string(kInvalidGamePick), GameHeading(kLastGame),
                              std::string(kInvalidGameNumber)})},
      {"list", Lines({ResultStampLine(kLastEmpire, stamp), std::string(kGameNotStarted), std::string(kNoResultFile),
                      TurnStampLine(stamp), std::string(kTurnNotUploaded), std::string(kNotPlayerInThisGame)})},
      {"list keys", ListKeys()},
      {"list prompt", {Text(std::string(kListPrompt))}},
      {"log questions", Lines({std::string(kScoreQuestion), std::string(kErrorLogQuestion)})},
      {"log heading", Lines({LogGameLine(true, kLastGame), LogGameLine(false, kLastGame), NotActiveInGameLine()})},
      {"empire table (names)", EmpireTable(FullNames(), FullAliases(), true)},
      {"empire table (aliases)", EmpireTable(FullNames(), FullAliases(), false)},
      {"join", Lines({std::string(kReservedName), std::string(kWhichGameToJoin), std::string(kAlreadyPlayer),
                      std::string(kGameFull), std::string(kBadEmpireNumber), std::string(kTakenEmpire)})},
      {"join keys", JoinKeys()},
      {"join prompt", {Text(std::string(kJoinPrompt))}},
      {"alias", Lines({std::string(kAliasOff), std::string(kWhichGameAlias), std::string(kNotPlayerInThatGameCyan),
                       std::string(kEnterAlias), std::string(kNameChanged)})},
      {"alias intro", AliasIntro()},
      {"alias prompts", {Text(std::string(kAliasGamePrompt)), Line(""), Text(std::string(kAliasPrompt))}},
      {"computer play intro", ComputerPlayIntro()},
      {"computer play", Lines({std::string(kNotPlayerInThatGame), std::string(kComputerPlayOn),
                               std::string(kComputerPlayOff)})},
      {"computer play prompts",
       {Text(std::string(kComputerPlayGamePrompt)), Line(""), Text(std::string(kComputerPlayQuestion))}},
      {"turn files", Lines({std::string(kDownloadQuestion), std::string(kUploadQuestion),
                            std::string(kNotActiveInThatGame), ResultFileComing(kLastEmpire),
                            std::string(kPressReturn), std::string(kArchiveComing)})},
      {"no result file yet", NoResultFileYet()},
      {"turn file wanted", TurnFileWanted(kLastEmpire)},
      {"upload too large (1 MiB)", Lines({TooLargeText(kDefaultMaxUpload)})},
      {"upload too large (any room)", Lines({TooLargeText(UINT64_MAX)})},
      {"lock wait", Lines({kGamesBeingUpdated})},
      {"chat", Lines({std::string(kChatOpening[0]), std::string(kChatOpening[1]), std::string(kChatOpening[2]),
                      std::string(kChatClosing[0]), std::string(kChatClosing[1]), std::string(kNoChatLocally)})},
      {"kick", Lines({std::string(kKickLines[0]), std::string(kKickLines[1]), std::string(kKickLines[2])})},
      {"text files", Lines({FileNotFoundLine(ScoreLogName(kLastGame)), FileNotFoundLine(ErrorLogName(kLastGame))})},
      {"page pause", KeyPause()},
  };
  for (int empire = 1; empire <= kEmpireCount; ++empire) {
    cases.push_back({"faction " + std::to_string(empire),
                     Lines({YouControlLine(empire, kLastGame), YouControlFactionLine(empire), JoinedLine(empire)})});
  }
  return cases;
}

TEST(CallerLinesTest, EveryLineFitsTheCallersScreen) {
  for (const Case& c : EveryCallerText()) {
    const std::vector<int> widths = WidthsOf(c.text);
    for (size_t line = 0; line < widths.size(); ++line) {
      EXPECT_LE(widths[line], static_cast<int>(kCallerTextWidth)) << c.what << ", line " << line + 1;
    }
  }
}

// The meter itself: what a terminal would show, not what the bytes count.
TEST(CallerLinesTest, WidthsCountColumnsNotBytes) {
  struct {
    ScreenText text;
    std::vector<int> widths;
  } cases[] = {
      {{Line("\x1b[1;33mabc\x1b[0m")}, {3, 0}},          // colours take no room
      {{Text("ab"), Line("cd")}, {4, 0}},                // pieces of one line
      {{Line("\x1b[24Cx")}, {25, 0}},                    // a cursor move right takes its columns
      {{Line("abcd\x1b[2Dx")}, {4, 0}},                  // and left gives them back
      {{Line("one\r\ntwo three")}, {3, 9, 0}},           // a text of two lines
      {{Text("$WHITE$(@TIMELEFT@ min)")}, {9}},          // "(200 min)"
      {{Line("@USER@")}, {static_cast<int>(kMaxCallerName), 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(WidthsOf(c.text), c.widths) << c.text.front().text;
}

}  // namespace
}  // namespace ky
