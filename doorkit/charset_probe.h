#pragma once
// Asking the caller's terminal whether it speaks UTF-8, as data: the bytes
// to send, the answers picked out of what comes back, the verdict. The door
// sends Request(): at the start of the line a cursor-position request, one
// character that takes two bytes in UTF-8 and one cell on screen, a second
// request. A terminal that moved one column is a UTF-8 terminal; one that
// moved two (or answers nothing) shows bytes as they are, and is taken for
// code page 437. Erase() wipes the marks either way. Bytes that are not
// answers are what the caller typed meanwhile, kept in order, as many as a
// type-ahead buffer holds. Answers that come a little after the wait are
// still picked out (CallerText goes on feeding the probe for
// kLateAnswerTicks), so that they never reach the door as keys.
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/caller_charset.h"

namespace ky {

class CharsetProbe {
 public:
  static constexpr std::string_view kRequest = "\r\x1b[6n\xC3\xA7\x1b[6n";
  static constexpr std::string_view kErase = "\r\x1b[K";
  // Typed bytes kept at most, as the line's receive buffer holds; later ones are lost.
  static constexpr size_t kTypeAhead = 4096;
  // How long after the wait an answer may still be on its way (clock ticks,
  // about a second): until then answers are picked out, afterwards
  // everything is taken as typed.
  static constexpr uint32_t kLateAnswerTicks = 18;

  void Feed(uint8_t byte);
  // Both answers are in.
  bool Done() const { return answers_ == 2; }
  // UTF-8 when both answers came and the character moved the cursor one column.
  CallerCharset Verdict() const;
  // What the caller typed (code page 437 or UTF-8 bytes, as the terminal
  // sent them) since the last call. An ESC alone with `nothing_follows`
  // comes too, at once: the Esc key is never kept waiting. Should the rest
  // of an answer follow it after all, that rest is still picked out.
  std::string TakeTyped(bool nothing_follows);
  // The same, with any start of an answer held back as typed too: for when
  // no answer is due any more.
  std::string TakeAll();
  // Bytes are held back as the possible start of an answer.
  bool Holding() const { return pending_.size() > (escape_given_ ? 1u : 0u); }

 private:
  struct Position {
    int row = 0;
    int column = 0;
  };
  // Keeps typed bytes, up to kTypeAhead.
  void Keep(std::string_view bytes);
  // Gives up the possible answer in `pending_`: its bytes were typed.
  void GiveUpPending();

  // A possible answer "ESC [ row ; column R" in progress: its bytes so far.
  std::string pending_;
  int numbers_[2] = {0, 0};
  int number_index_ = 0;
  Position positions_[2];
  int answers_ = 0;
  // The ESC that `pending_` starts with went out as typed already.
  bool escape_given_ = false;
  std::string typed_;
};

// How long the door waits for the answers: about a second, and on a slow
// line the time the request and its answers take on it besides.
uint32_t ProbeWaitTicks(uint32_t bits_per_second);

}  // namespace ky
