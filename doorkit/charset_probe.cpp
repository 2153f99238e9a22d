#include "doorkit/charset_probe.h"

#include <algorithm>
#include <utility>

#include "platform/clock/clock.h"

namespace ky {
namespace {

constexpr uint8_t kEsc = 0x1B;
// Answers longer than this are not answers ("ESC[999;999R" is 10 bytes).
constexpr size_t kLongestAnswer = 16;
constexpr int kLargestNumber = 9999;

}  // namespace

void CharsetProbe::Feed(uint8_t byte) {
  if (pending_.empty()) {
    if (byte == kEsc && answers_ < 2) {
      pending_ += static_cast<char>(byte);
      numbers_[0] = numbers_[1] = 0;
      number_index_ = 0;
    } else {
      Keep(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    }
    return;
  }
  const bool digit = byte >= '0' && byte <= '9';
  const bool separator = byte == ';' && number_index_ == 0 && pending_.size() > 2;
  if (pending_.size() < kLongestAnswer && (pending_.size() == 1 ? byte == '[' : digit || separator)) {
    if (digit) numbers_[number_index_] = std::min(numbers_[number_index_] * 10 + (byte - '0'), kLargestNumber);
    if (separator) number_index_ = 1;
    pending_ += static_cast<char>(byte);
    return;
  }
  if (byte == 'R' && number_index_ == 1 && pending_.back() != ';') {
    positions_[answers_++] = {numbers_[0], numbers_[1]};
    pending_.clear();
    escape_given_ = false;
    return;
  }
  // Not an answer after all: what was held back was typed (an arrow key,
  // say), and this byte is looked at afresh.
  GiveUpPending();
  Feed(byte);
}

void CharsetProbe::Keep(std::string_view bytes) {
  typed_.append(bytes.substr(0, kTypeAhead - std::min(kTypeAhead, typed_.size())));
}

void CharsetProbe::GiveUpPending() {
  Keep(std::string_view(pending_).substr(escape_given_ ? 1 : 0));
  pending_.clear();
  escape_given_ = false;
}

std::string CharsetProbe::TakeTyped(bool nothing_follows) {
  if (nothing_follows && pending_.size() == 1 && !escape_given_) {
    Keep(pending_);
    escape_given_ = true;
  }
  return std::exchange(typed_, {});
}

std::string CharsetProbe::TakeAll() {
  GiveUpPending();
  return std::exchange(typed_, {});
}

CallerCharset CharsetProbe::Verdict() const {
  const bool moved_one = Done() && positions_[1].row == positions_[0].row &&
                         positions_[1].column == positions_[0].column + 1;
  return moved_one ? CallerCharset::kUtf8 : CallerCharset::kCp437;
}

uint32_t ProbeWaitTicks(uint32_t bits_per_second) {
  // The request, the erase and two answers, ten bits a byte, there and back.
  constexpr uint32_t kBitsOnTheLine = 2 * 10 * 40;
  constexpr uint32_t kBaseTicks = 19;  // a little over a second
  if (bits_per_second == 0) return kBaseTicks;
  return kBaseTicks + static_cast<uint32_t>(kBitsOnTheLine * kTicksPerSecond / bits_per_second + 0.5);
}

}  // namespace ky
