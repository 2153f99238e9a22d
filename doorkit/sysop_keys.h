#pragma once
// The sysop's two keys inside a running door: F10 opens a chat with the
// caller, F8 throws the caller out. Active only while SysopKeys is on.
#include <array>
#include <cstdint>
#include <string_view>

#include "doorkit/kit.h"

namespace ky {

inline constexpr uint8_t kScanF8 = 66;
inline constexpr uint8_t kScanF10 = 68;

// What the caller (and the local screen) reads when a chat opens and closes,
// when the sysop throws the caller out, and when the sysop presses F10 with
// nobody on the line.
inline constexpr std::array<std::string_view, 3> kChatOpening = {
    " ", "$RED$  The SysOp wants to chat with you! ", "  SysOp, Press F10 again to exit CHAT mode. $GREEN$"};
inline constexpr std::array<std::string_view, 2> kChatClosing = {" ",
                                                                 " $RED$ Hit the ENTER key once to continue...$WHITE$"};
inline constexpr std::array<std::string_view, 3> kKickLines = {
    "The clouds begin to part....You look up to the sky.", "The SysOp looks down at you.  The SysOp speaks...",
    " 'Sorry, but I'm kicking you of this door.' "};
inline constexpr std::string_view kNoChatLocally = " F10 doesn't work if your logged on locally stupid!";

// Called with every key from the local keyboard while SysopKeys is on. A
// key other than 0 passes unchanged; for an extended key the scan code is
// read: F10 chats (remote) or refuses (local) and F8 kicks; every other
// extended key becomes 0.
void SysopKey(Kit& kit, uint8_t& key);

}  // namespace ky
