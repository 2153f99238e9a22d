#pragma once
// Choosing the caller's character set at start-up, before the first screen.
#include <optional>
#include <string>

#include "doorkit/caller_charset.h"
#include "doorkit/kit.h"

namespace ky {

// The value of KYDOOR_CHARSET: "cp437" or "utf8" ("utf-8"), letter case
// aside, fix the set; "auto", nothing or anything else leaves it to the
// caller's terminal.
std::optional<CallerCharset> FixedCharset(const char* setting);

// Sets the caller's character set: the fixed one, or what the terminal
// answers to the probe (charset_probe.h) within ProbeWaitTicks, however
// much the caller sends meanwhile, or sooner on a hang-up; what the caller
// typed meanwhile stays typed. Nothing in local mode. Returns the
// sysop's line that says which set it is and why.
std::string ChooseCallerCharset(Kit& kit, const char* setting);

}  // namespace ky
