/*
 * Converts between code page 437 and UTF-8 through the cp437.h table. Cp437ToUtf8 maps each byte
 * independently, and Utf8KeyDecoder::Feed decodes typed bytes one at a time, keeping a partial
 * character in needed_, code_ and least_ between calls.
 */
#include "platform/console/utf8.h"

#include "platform/console/cp437.h"

namespace ky {
namespace {

// The key given for a character code page 437 lacks and for each broken sequence.
constexpr char kUnknown = '?';

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

bool IsActingControl(uint8_t byte) {
  switch (byte) {
    case 0x00:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0C:
    case 0x0D:
    case 0x1B:
      return true;
    default:
      return false;
  }
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char byte : text) {
    // DEL and the non-acting controls such as 0x01 are PC glyphs, so they go through the table
    // like bytes 0x80 and above.
    if (IsActingControl(byte) || (byte >= 0x20 && byte < 0x7F)) {
      out += static_cast<char>(byte);
    } else {
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
  }
  return out;
}

void Utf8KeyDecoder::Feed(uint8_t byte, std::string& keys) {
  if (needed_ > 0) {
    if (IsContinuation(byte)) {
      code_ = (code_ << 6) | (byte & 0x3F);
      if (--needed_ > 0) return;
      // least_ rejects overlong forms: E0 80 80 decodes to 0, below 0x800, and gives "?".
      const bool valid = code_ >= least_ && code_ <= 0x10FFFF && (code_ < 0xD800 || code_ > 0xDFFF);
      const auto cp437 = valid ? UnicodeToCp437(code_) : std::nullopt;
      keys += cp437 ? static_cast<char>(*cp437) : kUnknown;
      return;
    }
    // A lead byte interrupted by a non-continuation gives one "?", and the interrupting byte is
    // then decoded normally.
    needed_ = 0;
    keys += kUnknown;  // cut short; the byte starts afresh
  }
  if (byte < 0x80) {
    swallowing_ = false;
    keys += static_cast<char>(byte);
    return;
  }
  if (IsContinuation(byte)) {
    // A run of stray continuation bytes gives a single "?".
    if (!swallowing_) keys += kUnknown;
    swallowing_ = true;
    return;
  }
  swallowing_ = false;
  // 0xC0 and 0xC1 are excluded because they could only lead overlong forms.
  if (byte >= 0xC2 && byte <= 0xDF) {
    needed_ = 1;
    code_ = byte & 0x1F;
    least_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    needed_ = 2;
    code_ = byte & 0x0F;
    least_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    needed_ = 3;
    code_ = byte & 0x07;
    least_ = 0x10000;
  } else {
    keys += kUnknown;  // C0, C1, F5 to FF: never a lead byte; what follows belongs to it
    swallowing_ = true;
  }
}

}  // namespace ky
