#include "doorkit/text_pager.h"

namespace ky {

namespace {

constexpr int kPauseAt = 15;
// After a pause the counter starts here, so a page holds 21 lines.
constexpr int kCounterAfterPause = -6;

}  // namespace

PagerStep TextPager::Next(uint8_t byte) {
  switch (byte) {
    case 26:
      return PagerStep::kEndOfFile;
    case 10:
      return PagerStep::kNothing;
    case 13:
      if (++line_counter_ == kPauseAt) {
        line_counter_ = kCounterAfterPause;
        return PagerStep::kLineEndThenPause;
      }
      return PagerStep::kLineEnd;
    default:
      return PagerStep::kCharacter;
  }
}

}  // namespace ky
