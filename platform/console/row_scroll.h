#pragma once
// Which block of rows moved up between two frames of a screen, so that a
// terminal can scroll them itself instead of being sent them again. Rows are
// compared by a key (a hash of their cells): a wrong match costs only bytes,
// since whatever differs after the scroll is drawn anyway.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/console/screen_model.h"

namespace ky {

// Rows first..last (0-based, inclusive) of the earlier frame scrolled up by
// `shift` rows: the last `shift` rows of the block are new.
struct RowScroll {
  int first = 0;
  int last = 0;
  int shift = 0;
  friend bool operator==(const RowScroll&, const RowScroll&) = default;
};

// The scroll that puts the most changed rows of `now` in place, less the
// unchanged rows it would push out; none when no scroll saves a row.
std::optional<RowScroll> FindRowScroll(std::span<const uint64_t> was, std::span<const uint64_t> now);

// The key of a row of `width` cells.
uint64_t RowKey(const ScreenCell* cells, int width);

}  // namespace ky
