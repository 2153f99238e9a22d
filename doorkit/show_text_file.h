#pragma once
// A plain text file shown to the caller and on the local screen, one page
// at a time with a key prompt between pages (text_pager.h).
#include <string>
#include <string_view>

#include "doorkit/kit.h"

namespace ky {

// A file that cannot be opened for reading (missing, unreadable, not a
// file) is reported to the caller as "File not found:NAME, please report
// to SysOp.". Macros written in the file reach the caller unexpanded.
void ShowTextFile(Kit& kit, std::string_view name);

// The prompt of the pause between pages (also the door's own key pause).
inline constexpr std::string_view kPagePause = "$RED$          Please Press any key to Continue... ";
std::string FileNotFoundLine(std::string_view name);

}  // namespace ky
