#pragma once
// A screen of the door as data: the pieces it is sent in, each one SendText
// or one SendLine of the kit, so that its exact bytes can be checked without
// a line. Box and block characters are code page 437.
#include <string>
#include <vector>

namespace ky {

struct TextPiece {
  std::string text;
  bool line_end = false;  // SendLine rather than SendText
  bool operator==(const TextPiece&) const = default;
};
using ScreenText = std::vector<TextPiece>;

inline TextPiece Line(std::string text) { return {std::move(text), true}; }
inline TextPiece Text(std::string text) { return {std::move(text), false}; }

namespace box {
inline constexpr char kTopLeft = '\xDA';
inline constexpr char kTopRight = '\xBF';
inline constexpr char kBottomLeft = '\xC0';
inline constexpr char kBottomRight = '\xD9';
inline constexpr char kHorizontal = '\xC4';
inline constexpr char kVertical = '\xB3';
inline constexpr char kDownTee = '\xC2';
inline constexpr char kUpTee = '\xC1';
inline constexpr char kLeftHalfBlock = '\xDD';
inline constexpr char kRightHalfBlock = '\xDE';
inline constexpr char kSmallSquare = '\xFE';
}  // namespace box

// `count` horizontal lines.
inline std::string Horizontals(size_t count) { return std::string(count, box::kHorizontal); }

}  // namespace ky
