#pragma once
// The sysop's two keys inside a running door: F10 opens a chat with the
// caller, F8 throws the caller out. Active only while SysopKeys is on.
#include <cstdint>

#include "doorkit/kit.h"

namespace ky {

inline constexpr uint8_t kScanF8 = 66;
inline constexpr uint8_t kScanF10 = 68;

// Called with every key from the local keyboard while SysopKeys is on. A
// key other than 0 passes unchanged; for an extended key the scan code is
// read: F10 chats (remote) or refuses (local) and F8 kicks; every other
// extended key becomes 0.
void SysopKey(Kit& kit, uint8_t& key);

}  // namespace ky
