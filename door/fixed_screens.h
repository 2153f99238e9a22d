#pragma once
// The door's fixed screens as data: the opening screen, the credits, the
// two pages of the game help and the pause that ends a page.
#include "door/screen_text.h"

namespace ky {

// The boxed logo with the version, the key hint and the banner; the cursor
// is left at the start of the last line.
ScreenText IntroScreen();

// The credits up to the concealed field where the caller presses Enter.
ScreenText CreditsScreen();

ScreenText HelpPage1();
ScreenText HelpPage2();

// "Please Press any key to Continue..." and a concealed blank for the key.
ScreenText KeyPause();

// Closes a concealed field: normal colours, white text.
inline constexpr const char* kEndConcealed = "\x1b[0m $WHITE$";

}  // namespace ky
