#include "door/shared_screens.h"

#include <string>

#include "door/empire_table.h"
#include "door/fixed_screens.h"
#include "doorkit/input.h"
#include "doorkit/output.h"
#include "platform/text/text_helpers.h"
#include "registry/faction_names.h"

namespace ky {

namespace {

constexpr size_t kConcealedFieldLength = 9;

}  // namespace

void ShowEmpireTable(Door& door) {
  Send(door.kit, EmpireTable(door.call.names, door.call.options, door.kit.caller.AliasOff));
}

void ShowGameHelp(Kit& kit) {
  ClearScreen(kit);
  Send(kit, HelpPage1());
  WaitForAnyKey(kit);
  ClearScreen(kit);
  Send(kit, HelpPage2());
  WaitForAnyKey(kit);
  SendLine(kit, kEndConcealed);
  BlankLine(kit);
}

void ShowCredits(Kit& kit) {
  ClearScreen(kit);
  Send(kit, CreditsScreen());
  std::string ignored;
  InputLine(kit, ignored, kConcealedFieldLength);
  SendLine(kit, kEndConcealed);
  BlankLine(kit);
}

void ShowIntroScreen(Kit& kit) { Send(kit, IntroScreen()); }

std::string YouControlLine(int empire, int game) {
  return std::string("\x1b[34m") + box::kSmallSquare + " $CYAN$You control " + TrimmedRight(FactionName(empire)) +
         " in Game " + std::to_string(game) + ".";
}

}  // namespace ky
