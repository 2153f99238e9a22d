#pragma once
// Where the kit's text output and the caller's keys pass the caller's
// character set: code page 437 text goes out as it is or as UTF-8, typed
// UTF-8 comes in as code page 437 keys. A UTF-8 terminal is one of today's,
// whose own colours may be dark on white: the PC's colours are made explicit
// for it (explicit_colours.h). File transfers use the port itself and so
// never pass here: their bytes move untouched.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/caller_charset.h"
#include "doorkit/charset_probe.h"
#include "doorkit/modem_line.h"
#include "platform/clock/clock.h"
#include "platform/console/explicit_colours.h"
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
  // in yet is no key, nor is the start of a late answer past its ESC).
  bool KeyReady();
  // The oldest key; 255 when none waits.
  uint8_t ReadKey();
  // Bytes the caller typed before the line was read here (during the
  // character-set probe), taken as keys ahead of anything typed later.
  void KeepTyped(std::string_view bytes);
  // A probe whose answers were not all in when its wait ended (at clock
  // tick `wait_end`): they are picked out of what arrives until they are,
  // for CharsetProbe::kLateAnswerTicks at most.
  void AwaitLateAnswers(const CharsetProbe& probe, uint32_t wait_end);
  // Milliseconds until bytes held back as the possible start of a late
  // answer are keys after all, for a wait to look again then; nothing when
  // none are held back.
  std::optional<int> MillisecondsUntilHeldKey() const;

 private:
  void Receive(uint8_t byte);
  void Take(uint8_t byte);
  // Once no answer can be due any more, everything is taken as typed.
  void EndLateAnswersWhenDue();

  ModemLine& line_;
  const Clock& clock_;
  CallerCharset charset_ = CallerCharset::kCp437;
  Utf8KeyDecoder decoder_;
  std::deque<uint8_t> keys_;
  std::string decoded_;
  std::optional<CharsetProbe> late_answers_;
  uint32_t late_answers_since_ = 0;
  ExplicitColours colours_;
  std::string coloured_;
};

}  // namespace ky
