#include "door/membership_changes.h"

#include <string>

#include "registry/registry_files.h"

namespace ky {

JoinOutcome JoinEmpire(int game, int empire, std::string_view caller_name) {
  JoinOutcome outcome = JoinOutcome::kTaken;
  UpdatePlayerNames(game, [&](PlayerNameRecord& record) {
    std::string& entry = record.Names[empire - 1];
    if (entry != kNoPlayerYet) return;
    entry = std::string(caller_name.substr(0, kNameCapacity));
    outcome = JoinOutcome::kJoined;
  });
  return outcome;
}

void SetAlias(int game, int empire, std::string_view alias) {
  UpdatePlayerOptions(game, [&](PlayerOptionRecord& record) {
    record.Entries[empire - 1].Alias = std::string(alias.substr(0, kAliasCapacity));
  });
}

void SetComputerPlay(int game, int empire, bool on) {
  UpdatePlayerOptions(game, [&](PlayerOptionRecord& record) { record.Entries[empire - 1].ComputerPlay = on ? 1 : 0; });
}

bool AnsweredYes(std::string_view answer) { return !answer.empty() && (answer.front() == 'y' || answer.front() == 'Y'); }

}  // namespace ky
