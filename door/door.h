#pragma once
// The game door's state for one call and the kit it talks through. Nothing
// here is stored: every call starts afresh.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/kit.h"
#include "door/screen_text.h"
#include "registry/records.h"

namespace ky {

struct CallState {
  // The game of the last game prompt or the one the list showed last.
  int16_t current_game = kNoEmpire;
  // The caller's empire in games 1..5, kNoEmpire where not a player.
  std::array<int16_t, kGameCount> empire_slots{kNoEmpire, kNoEmpire, kNoEmpire, kNoEmpire, kNoEmpire};
  bool expert_mode = false;
  bool quit = false;
  std::string archive_dir;  // prefix of the game archive's name
  // The registry records last read, for the empire table.
  PlayerNameRecord names = DefaultPlayerNames();
  PlayerOptionRecord options = DefaultPlayerOptions();
};

struct Door {
  Kit& kit;
  CallState call;

  // The caller's empire in game 1..5.
  int16_t& SlotIn(int game) { return call.empire_slots[static_cast<size_t>(game - 1)]; }
  bool PlaysIn(int game) { return SlotIn(game) >= 1 && SlotIn(game) <= kEmpireCount; }
};

// Sends each piece with SendText or SendLine.
void Send(Kit& kit, const ScreenText& screen);
// A line holding one blank.
void BlankLine(Kit& kit);
// A blank line, the message, a blank line.
void Notice(Kit& kit, std::string_view message);
// The key pause that ends a page; the key is ignored.
void WaitForAnyKey(Kit& kit);

}  // namespace ky
