#pragma once
// Where the kit's text output and the caller's keys pass the caller's
// character set: code page 437 text goes out as it is or as UTF-8, typed
// UTF-8 comes in as code page 437 keys. File transfers use the port itself
// and so never pass here: their bytes move untouched.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/caller_charset.h"
#include "doorkit/charset_probe.h"
#include "doorkit/modem_line.h"
#include "platform/clock/clock.h"
#include "platform/console/utf8.h"

namespace ky {

class CallerText {
 public:
  CallerText(ModemLine& line, const Clock& clock) : line_(line), clock_(clock) {}

  void SetCharset(CallerCharset charset) { charset_ = charset; }
  CallerCharset Charset() const { return charset_; }

  // Sends code page 437 text (with control sequences) to the caller.
  void Send(std::string_view text);
  // True when a whole key waits (a UTF-8 character whose bytes are not all
  // in yet is no key, nor is an ESC that may start a late answer).
  bool KeyReady();
  // The oldest key; 255 when none waits.
  uint8_t ReadKey();
  // Bytes the caller typed before the line was read here (during the
  // character-set probe), taken as keys ahead of anything typed later.
  void KeepTyped(std::string_view bytes);
  // A probe whose answers are not all in: they are picked out of what
  // arrives until they are.
  void AwaitLateAnswers(const CharsetProbe& probe) { late_answers_ = probe; }
  // Milliseconds until an ESC held back as the possible start of a late
  // answer is the Esc key, for a wait to look again then; nothing when no
  // key is held back.
  std::optional<int> MillisecondsUntilHeldKey() const;

 private:
  void Receive(uint8_t byte);
  void Take(uint8_t byte);

  ModemLine& line_;
  const Clock& clock_;
  CallerCharset charset_ = CallerCharset::kCp437;
  Utf8KeyDecoder decoder_;
  std::deque<uint8_t> keys_;
  std::string decoded_;
  std::optional<CharsetProbe> late_answers_;
};

}  // namespace ky
