#pragma once
// A screen of the door as data: the pieces it is sent in, each one SendText
// or one SendLine of the kit, so that its exact bytes can be checked without
// a line.
#include <string>
#include <vector>

#include "platform/console/box_characters.h"

namespace ky {

struct TextPiece {
  std::string text;
  bool line_end = false;  // SendLine rather than SendText
  bool operator==(const TextPiece&) const = default;
};
using ScreenText = std::vector<TextPiece>;

inline TextPiece Line(std::string text) { return {std::move(text), true}; }
inline TextPiece Text(std::string text) { return {std::move(text), false}; }

// `count` horizontal lines.
inline std::string Horizontals(size_t count) { return std::string(count, box::kHorizontal); }

}  // namespace ky
