#include "doorkit/macros.h"

#include <array>

#include "platform/text/text_helpers.h"

namespace ky {

namespace {

enum class Source { kColour, kBoardName, kFixed33, kTimeLeft, kUser };

struct Macro {
  std::string_view name;
  Source source;
  std::string_view colour;  // the colour code of a colour macro
};

// Table order is part of the behaviour: see ExpandMacros.
constexpr std::array<Macro, 20> kMacros{{
    {"$RED$", Source::kColour, "1;31"},
    {"$GREEN$", Source::kColour, "1;32"},
    {"$YELLOW$", Source::kColour, "1;33"},
    {"$BLUE$", Source::kColour, "1;34"},
    {"$MAGENTA$", Source::kColour, "1;35"},
    {"$CYAN$", Source::kColour, "1;36"},
    {"$WHITE$", Source::kColour, "1;37"},
    {"$GRAY$", Source::kColour, "0"},
    {"$DRED$", Source::kColour, "0;31"},
    {"$DGREEN$", Source::kColour, "0;32"},
    {"$DYELLO$", Source::kColour, "0;33"},
    {"$DBLUE$", Source::kColour, "0;34"},
    {"$DMAGENTA$", Source::kColour, "0;35"},
    {"$DCYAN$", Source::kColour, "0;36"},
    {"$BLACK$", Source::kColour, "40"},
    {"@BOARDNAME@", Source::kBoardName, {}},
    {"@SYSDATE@", Source::kFixed33, {}},
    {"@SYSTIME@", Source::kFixed33, {}},
    {"@TIMELEFT@", Source::kTimeLeft, {}},
    {"@USER@", Source::kUser, {}},
}};

std::string ValueOf(const Macro& macro, const MacroValues& values) {
  std::string value;
  switch (macro.source) {
    case Source::kColour:
      value = "\x1b[" + std::string(macro.colour) + "m";
      break;
    case Source::kBoardName:
      value = values.board_name;
      break;
    case Source::kFixed33:
      value = "33";
      break;
    case Source::kTimeLeft:
      value = TwoDigits(values.minutes_left);
      break;
    case Source::kUser:
      value = values.user;
      break;
  }
  TrimRight(value);
  if (value.size() > kMaxMacroValueLength) value.resize(kMaxMacroValueLength);
  return value;
}

}  // namespace

bool MayHoldMacros(std::string_view text) { return text.find_first_of("$@") != std::string_view::npos; }

void ExpandMacros(std::string& text, size_t max_length, const MacroValues& values) {
  if (!MayHoldMacros(text)) return;
  for (const Macro& macro : kMacros) {
    const std::string value = ValueOf(macro, values);
    size_t at = text.find(macro.name);
    for (int done = 0; at != std::string::npos && done < kMaxReplacementsPerMacro; ++done) {
      text.replace(at, macro.name.size(), value);
      if (text.size() > max_length) text.resize(max_length);
      at = text.find(macro.name);
    }
  }
}

}  // namespace ky
