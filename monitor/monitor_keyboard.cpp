/*
 * Merges the local keyboard and the monitor server into one key source, the local one first.
 */
#include "monitor/monitor_keyboard.h"

namespace ky {

bool MonitorKeyboard::KeyPressed() {
  switch (scan_code_from_) {
    case Source::kLocal: return local_.KeyPressed();
    case Source::kMonitor: return monitor_.KeyWaiting();
    case Source::kAny: break;
  }
  return local_.KeyPressed() || monitor_.KeyWaiting();
}

uint8_t MonitorKeyboard::ReadKey() {
  Source from = scan_code_from_;
  if (from == Source::kAny) from = local_.KeyPressed() ? Source::kLocal : Source::kMonitor;
  const uint8_t key = from == Source::kLocal ? local_.ReadKey() : monitor_.ReadKey();
  // A 0 read in kAny mode pins the next read to the same source; the read after that frees it
  // again.
  scan_code_from_ = scan_code_from_ == Source::kAny && key == 0 ? from : Source::kAny;
  return key;
}

}  // namespace ky
