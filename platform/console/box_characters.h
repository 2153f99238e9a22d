#pragma once
// The code page 437 line, block and shade characters the screens are drawn
// with.
namespace ky::box {

// Single lines.
inline constexpr char kTopLeft = '\xDA';
inline constexpr char kTopRight = '\xBF';
inline constexpr char kBottomLeft = '\xC0';
inline constexpr char kBottomRight = '\xD9';
inline constexpr char kHorizontal = '\xC4';
inline constexpr char kVertical = '\xB3';
inline constexpr char kDownTee = '\xC2';
inline constexpr char kUpTee = '\xC1';
inline constexpr char kRightTee = '\xC3';
inline constexpr char kLeftTee = '\xB4';

// Double horizontal lines meeting single vertical ones.
inline constexpr char kDoubleHorizontal = '\xCD';
inline constexpr char kDoubleTopLeft = '\xD5';
inline constexpr char kDoubleTopRight = '\xB8';
inline constexpr char kDoubleBottomLeft = '\xD4';
inline constexpr char kDoubleBottomRight = '\xBE';

// Blocks and shades.
inline constexpr char kLeftHalfBlock = '\xDD';
inline constexpr char kRightHalfBlock = '\xDE';
inline constexpr char kSmallSquare = '\xFE';
inline constexpr char kLightShade = '\xB0';
inline constexpr char kDarkShade = '\xB2';

}  // namespace ky::box
