// DOOR.SYS, DORINFOn.DEF / DOORINFO.DEF, CHAIN.TXT and DOOR32.SYS.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

#include "doorkit/drop_files.h"

namespace ky {

namespace {

// Where each field of a text drop file is, by line number counted from 1;
// 0 where the kind has no such field.
struct TextLayout {
  size_t name_line;
  size_t last_name_line;  // DORINFO keeps first and last name apart
  size_t time_line;
  bool time_in_seconds;
  size_t page_length_line;
  size_t port_line;
  size_t port_column;
  size_t local_flag_line;
};

constexpr TextLayout kDoorSys{10, 0, 19, false, 21, 1, 4, 0};
constexpr TextLayout kDorInfo{7, 8, 12, false, 0, 4, 4, 0};
constexpr TextLayout kChainTxt{2, 0, 16, true, 10, 21, 1, 15};
constexpr size_t kLastLineRead = 21;

// The lines of the text up to the last one any layout reads. A line ends
// at LF, with a CR before it dropped; the text ends at a Ctrl-Z.
class TextLines {
 public:
  explicit TextLines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1a'));
    while (!bytes.empty() && lines_.size() < kLastLineRead) {
      const size_t end = bytes.find('\n');
      std::string_view line = bytes.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.push_back(line);
      if (end == std::string_view::npos) break;
      bytes.remove_prefix(end + 1);
    }
  }
  // Line k counted from 1; empty beyond the last line.
  std::string_view Line(size_t k) const { return k >= 1 && k <= lines_.size() ? lines_[k - 1] : std::string_view(); }

 private:
  std::vector<std::string_view> lines_;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return TrimTrailingBlanks(text);
}

size_t SkipDigits(std::string_view text, size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

// A decimal number: optional sign, digits, optional fraction, optional
// exponent with E or e. Nothing for any other text, the empty one too.
std::optional<double> DecimalNumber(std::string_view text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++i;
  const size_t digits = i;
  i = SkipDigits(text, i);
  if (i == digits) return std::nullopt;
  if (i < text.size() && text[i] == '.') i = SkipDigits(text, i + 1);
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t exponent = i;
    i = SkipDigits(text, i);
    if (i == exponent) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data() + digits, text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

// Minutes left from the time field, truncated toward zero; nothing when the
// field is no number.
std::optional<double> WholeMinutes(std::string_view field, bool in_seconds) {
  const std::optional<double> value = DecimalNumber(TrimBlanks(field));
  if (!value) return std::nullopt;
  return std::trunc(in_seconds ? *value / 60 : *value);
}

// The minutes left, nothing when they do not fit 16 bits.
std::optional<int16_t> MinutesLeft(std::string_view field, bool in_seconds) {
  const std::optional<double> minutes = WholeMinutes(field, in_seconds);
  if (!minutes || !(*minutes >= INT16_MIN && *minutes <= INT16_MAX)) return std::nullopt;
  return static_cast<int16_t>(*minutes);
}

// A whole number 0..255 between blanks.
bool IsPageLength(std::string_view field) {
  field = TrimBlanks(field);
  size_t i = (!field.empty() && (field[0] == '+' || field[0] == '-')) ? 1 : 0;
  if (i == field.size()) return false;
  int value = 0;
  for (; i < field.size(); ++i) {
    if (!IsDigit(field[i])) return false;
    value = std::min(value * 10 + (field[i] - '0'), 1000);
  }
  return value <= 255 && (field[0] != '-' || value == 0);
}

// '0' says local; '1' to '4' name COM1 to COM4; anything else, or a line
// too short, says nothing.
void TakePort(std::string_view line, size_t column, DropFileFields& fields) {
  if (line.size() < column) return;
  const char c = line[column - 1];
  if (c == '0') fields.LocalSeen = true;
  if (c >= '1' && c <= '4') fields.ComPort = static_cast<uint16_t>(c - '1');
}

// A whole number `least`..`most` between blanks.
std::optional<int> WholeNumber(std::string_view field, int least, int most) {
  field = TrimBlanks(field);
  int value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || error != std::errc() || end != field.data() + field.size() || value < least || value > most) {
    return std::nullopt;
  }
  return value;
}

const TextLayout& LayoutOf(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::kDorInfo: return kDorInfo;
    case DropFileKind::kChainTxt: return kChainTxt;
    default: return kDoorSys;
  }
}

}  // namespace

std::optional<DropFileFields> ParseTextDropFile(DropFileKind kind, std::string_view bytes) {
  const TextLayout& layout = LayoutOf(kind);
  const TextLines lines(bytes);
  DropFileFields fields;

  fields.CallerName = lines.Line(layout.name_line).substr(0, kMaxCallerName);
  const std::optional<int16_t> minutes = MinutesLeft(lines.Line(layout.time_line), layout.time_in_seconds);
  if (!minutes) return std::nullopt;
  fields.TimeLimit = AdjustedTimeLimit(*minutes, kTextTimeLimitCap);
  if (layout.page_length_line != 0 && !IsPageLength(lines.Line(layout.page_length_line))) return std::nullopt;
  TakePort(lines.Line(layout.port_line), layout.port_column, fields);
  if (layout.last_name_line != 0) {
    // A board that writes the whole name (or an alias) on the first-name
    // line leaves the last-name line empty: the join must not keep a blank
    // that makes another player of the same caller.
    const std::string joined =
        (fields.CallerName + " ").append(lines.Line(layout.last_name_line)).substr(0, kMaxCallerName);
    fields.CallerName = std::string(TrimTrailingBlanks(joined));
  }
  if (layout.local_flag_line != 0) {
    std::string_view flag = lines.Line(layout.local_flag_line);
    while (!flag.empty() && flag.front() == ' ') flag.remove_prefix(1);
    if (!flag.empty() && flag.front() == '0') fields.LocalSeen = true;
  }
  return fields;
}

}  // namespace ky

namespace ky {

std::optional<DropFileFields> ParseDoor32Sys(std::string_view bytes) {
  enum : int { kLocal = 0, kSerial = 1, kTelnet = 2 };
  const TextLines lines(bytes);
  DropFileFields fields;
  const std::optional<int> line_type = WholeNumber(lines.Line(1), kLocal, kTelnet);
  if (!line_type) return std::nullopt;
  // Any handle is kept, a negative one too (the standard streams); only a
  // line the file says is there needs one.
  fields.LineDescriptor = WholeNumber(lines.Line(2), INT_MIN, INT_MAX);
  if (*line_type == kLocal) {
    fields.LocalSeen = true;
  } else if (!fields.LineDescriptor) {
    return std::nullopt;
  }
  fields.TelnetLine = *line_type == kTelnet;
  const std::string_view name = lines.Line(6).empty() ? lines.Line(7) : lines.Line(6);
  fields.CallerName = name.substr(0, kMaxCallerName);
  // Boards write an unlimited caller's time as more minutes (or seconds)
  // than 16 bits hold: the most they hold, which the cap cuts down anyway.
  const std::optional<double> minutes = WholeMinutes(lines.Line(9), false);
  if (!minutes) return std::nullopt;
  const auto clamped = static_cast<int16_t>(std::clamp<double>(*minutes, INT16_MIN, INT16_MAX));
  fields.TimeLimit = AdjustedTimeLimit(clamped, kTextTimeLimitCap);
  fields.NodeNumber = static_cast<uint8_t>(WholeNumber(lines.Line(11), 1, UINT8_MAX).value_or(1));
  return fields;
}

}  // namespace ky
