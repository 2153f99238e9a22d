#pragma once
// The command menu: the box drawn before each prompt (unless expert mode is
// on), the prompt, and which command a menu answer asks for.
#include <string_view>

#include "door/screen_text.h"

namespace ky {

// The title line, the box with its eight rows of two commands each (every
// row 79 columns wide) and the line after it.
ScreenText MenuBox();

inline constexpr std::string_view kMenuPrompt =
    "\x1b[44m\x1b[33;40m(\x1b[31m@TIMELEFT@ \x1b[33mmin. left) Command (?/help): \x1b[37m";
inline constexpr std::string_view kInvalidCommand = " Input entered is not a valid command ";

enum class MenuCommand {
  kQuit,
  kList,
  kUpload,
  kScores,
  kErrorLog,
  kNoFunction,  // P and R: the screen is cleared, nothing else
  kExpertMode,
  kHelp,
  kAlias,
  kComputerPlay,
  kJoin,
  kCredits,
  kDownload,
  kArchive,
  kInvalid,
};

// Judged by the first character alone, upper and lower case alike; an empty
// answer is invalid.
MenuCommand CommandFor(std::string_view answer);

}  // namespace ky
