#include "door/empire_table.h"

#include "platform/text/text_helpers.h"
#include "registry/faction_names.h"

namespace ky {

std::string EmpireRow(int empire, std::string_view player) {
  return std::string(empire >= 10 ? "  " : "   ") + "\x1b[37m" + std::to_string(empire) + "   \x1b[32m" +
         std::string(FactionName(empire)) + "\x1b[03C\x1b[35m     " + std::string(player) + "\x1b[31m   ";
}

ScreenText EmpireTable(const PlayerNameRecord& names, const PlayerOptionRecord& options, bool alias_off) {
  ScreenText table;
  table.push_back(Text(std::string("\x1b[30m") + box::kTopLeft + " \x1b[0m## \x1b[1;30m" + box::kDownTee +
                       " \x1b[0mEmpire \x1b[1;30m" + Horizontals(17) + box::kDownTee + " \x1b[0mPlayer"));
  table.push_back(Line(" \x1b[1;30m" + Horizontals(32) + box::kTopRight));
  table.push_back(Line(box::kBottomLeft + Horizontals(4) + box::kUpTee + Horizontals(25) + box::kUpTee +
                       Horizontals(40) + box::kBottomRight));
  for (int m = 1; m <= kEmpireCount; ++m) {
    const std::string player = DisplayName(names.Names[m - 1], options.Entries[m - 1].Alias, alias_off);
    table.push_back(Line(EmpireRow(m, ShownText(player))));
  }
  table.push_back(Line("\x1b[30m" + Horizontals(73)));
  return table;
}

}  // namespace ky
