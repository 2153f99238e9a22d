#pragma once
// Fixed texts of the door that a board operator may want to change: settings
// of the build, kept together here.

namespace ky {

// Names the door's author on the crash report screen.
inline constexpr const char* kCrashAuthorLine =
    "Please report this crash to the door's author (the Kyran Stars door team).";

}  // namespace ky
