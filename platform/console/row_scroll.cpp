#include "platform/console/row_scroll.h"

#include <algorithm>

namespace ky {

std::optional<RowScroll> FindRowScroll(std::span<const uint64_t> was, std::span<const uint64_t> now) {
  const int rows = static_cast<int>(std::min(was.size(), now.size()));
  std::optional<RowScroll> best;
  int best_saving = 0;
  for (int shift = 1; shift < rows; ++shift) {
    // Runs of rows r where now[r] is was[r + shift]: each run with the
    // `shift` rows below it is a block that could scroll.
    int run_start = 0;
    int changed_in_place = 0;
    for (int r = 0; r <= rows - shift; ++r) {
      if (r < rows - shift && now[r] == was[r + shift]) {
        if (now[r] != was[r]) ++changed_in_place;
        continue;
      }
      if (changed_in_place > best_saving) {
        const int last = r - 1 + shift;
        int pushed_out = 0;  // rows at the block's foot that were right and come back blank
        for (int foot = r; foot <= last; ++foot) pushed_out += now[foot] == was[foot] ? 1 : 0;
        if (changed_in_place - pushed_out > best_saving) {
          best_saving = changed_in_place - pushed_out;
          best = RowScroll{run_start, last, shift};
        }
      }
      run_start = r + 1;
      changed_in_place = 0;
    }
  }
  return best;
}

uint64_t RowKey(const ScreenCell* cells, int width) {
  uint64_t key = 14695981039346656037ull;  // FNV-1a
  for (int col = 0; col < width; ++col) {
    key = (key ^ cells[col].ch) * 1099511628211ull;
    key = (key ^ cells[col].attr) * 1099511628211ull;
  }
  return key;
}

}  // namespace ky
