#pragma once
// Tests whether the programs' files can be opened or created. Names are
// DOS-style and found regardless of letter case.
#include <string_view>

namespace ky {

// Names longer than this are cut before the test.
inline constexpr size_t kMaxFileNameLength = 79;

// True when an existing regular file can be opened for reading and writing;
// a file without write permission counts as read-only, as on DOS.
bool CanOpenFile(std::string_view name);

// True when an existing regular file can be opened for reading.
bool CanReadFile(std::string_view name);

// True when CanOpenFile holds or a file of that name can be created; a file
// created for the test is removed again.
bool CanCreateFile(std::string_view name);

}  // namespace ky
