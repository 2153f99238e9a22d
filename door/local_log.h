#pragma once
// The door's own lines for the sysop (start-up, transfer outcomes, the end
// of the run, the crash report) go to the local screen. When there is no
// terminal to show that screen and the standard output does not carry the
// caller, they are also written to the standard output, so that a board
// running the door without a console still has them in its log. With a
// terminal they are kept, to be printed once the terminal is given back: the
// console's screen goes with it, and a crash report would otherwise vanish
// unread. What leaves the screen this way is plain UTF-8 text: no control
// sequences, the PC's glyphs as their characters.
#include <cstdio>
#include <string>
#include <string_view>

#include "doorkit/caller_info.h"
#include "doorkit/local_screen.h"
#include "platform/console/plain_text.h"

namespace ky {

class LocalLog final : public LocalScreen {
 public:
  // `copy` and `kept` may be null.
  LocalLog(LocalScreen& screen, std::FILE* copy, std::string* kept) : screen_(screen), copy_(copy), kept_(kept) {}
  void Write(std::string_view bytes) override;

 private:
  LocalScreen& screen_;
  std::FILE* copy_;
  std::string* kept_;
  PlainText plain_;
};

// Where the door's own lines are copied: the standard output, unless a
// terminal shows them or the standard streams are the caller's; else null.
std::FILE* LocalLinesCopy(const CallerPlace& place, bool has_terminal);

// Writes the lines kept while a terminal showed them once it is given back,
// to `fd` (the standard output): as much as it takes within `patience_ms`.
// A terminal nobody reads (a board's pseudo-terminal left unread) would
// otherwise hold the door's end for ever.
void WriteKeptLines(int fd, std::string_view text, int patience_ms);

// Where a run-time error line goes: never to the caller's standard streams.
std::FILE* RuntimeErrorStream(const CallerPlace& place);

}  // namespace ky
