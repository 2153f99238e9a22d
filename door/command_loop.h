#pragma once
// The door's command loop: opening screen, welcome and registry scan, then
// the menu until the caller quits.
#include "door/door.h"

namespace ky {

// Makes sure every game's registry files exist and finds the caller's
// empire in each, telling the caller where they play.
void WelcomeAndScan(Door& door);

// One menu prompt and the command it asks for.
void MenuRound(Door& door);

// Everything between the line's opening and its closing.
void CommandLoop(Door& door);

}  // namespace ky
