#pragma once
// Fixed texts of the door that a board operator may want to change: settings
// of the build, kept together here.

#include <string_view>

namespace ky {

// Names the door's author on the crash report screen.
inline constexpr const char* kCrashAuthorLine =
    "Please report this crash to the door's author (the Kyran Stars door team).";

// The start of row 25 of the status line, exactly 33 columns.
inline constexpr std::string_view kStatusBanner = " Kyran Stars play-by-modem door  ";

}  // namespace ky
