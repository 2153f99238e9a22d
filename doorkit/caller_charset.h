#pragma once
// The character set the caller's terminal speaks. The door's own texts,
// names and files are code page 437 either way.
#include <cstdint>

namespace ky {

enum class CallerCharset : uint8_t { kCp437, kUtf8 };

}  // namespace ky
