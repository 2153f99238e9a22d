/*
 * Applies one night's rules to a game's player records: it counts the players, writes empire
 * codes, and updates the missed-turn counts and computer takeovers in place.
 */
#include "nightly/game_night.h"

namespace ky {

// Empires 10 and 11 map to 'a' and 'b', so each code stays one character.
char EmpireCode(int empire) { return empire <= 9 ? static_cast<char>('0' + empire) : static_cast<char>('a' + empire - 10); }

int CountPlayers(const PlayerNameRecord& names) {
  int players = kEmpireCount;
  for (const std::string& name : names.Names) {
    if (name == kNoPlayerYet || name == kNotInUse) --players;
  }
  return players;
}

std::string PlayGameNight(PlayerNameRecord& names, PlayerOptionRecord& options, const TurnFiles& turn_files,
                          int inactivity_limit) {
  std::string computer_play_list;
  for (int m = 1; m <= kEmpireCount; ++m) {
    std::string& name = names.Names[m - 1];
    PlayerOptionEntry& entry = options.Entries[m - 1];
    const bool has_turn = turn_files[m - 1];
    // The computer plays an empire that is free, one set to computer play that sent no turn, and
    // one already taken over.
    if (name == kNoPlayerYet || (entry.ComputerPlay != 0 && !has_turn) || name == kComputerOperated) {
      computer_play_list.push_back(EmpireCode(m));
    }
    // Computer-operated and unused empires keep no missed-turn count.
    if (name == kComputerOperated || name == kNotInUse) continue;
    if (has_turn) {
      entry.MissedTurns = 0;
    } else if (entry.MissedTurns < 255) {
      ++entry.MissedTurns;
    }
    // The limit is a 16-bit number from the command line; a negative one
    // (digits beyond 32767) would take over players who sent their turns.
    if (inactivity_limit >= 0 && entry.MissedTurns > inactivity_limit) {
      name = std::string(kComputerOperated);
      entry.MissedTurns = 0;
    }
  }
  return computer_play_list;
}

}  // namespace ky
