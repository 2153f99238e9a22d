#include "doorkit/caller_text.h"

#include "doorkit/timer.h"

namespace ky {

void CallerText::Send(std::string_view text) {
  if (charset_ == CallerCharset::kUtf8) {
    for (char c : Cp437ToUtf8(text)) line_.SendChar(static_cast<uint8_t>(c));
  } else {
    for (char c : text) line_.SendChar(static_cast<uint8_t>(c));
  }
}

void CallerText::Take(uint8_t byte) {
  if (charset_ == CallerCharset::kCp437) {
    keys_.push_back(byte);
    return;
  }
  decoded_.clear();
  decoder_.Feed(byte, decoded_);
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
}

void CallerText::Receive(uint8_t byte) {
  if (!late_answers_) return Take(byte);
  late_answers_->Feed(byte);
  KeepTyped(late_answers_->TakeTyped(clock_.Ticks(), !line_.CharReady()));
  if (late_answers_->Done()) late_answers_.reset();
}

bool CallerText::KeyReady() {
  while (keys_.empty() && line_.CharReady()) Receive(line_.ReceiveChar());
  // An ESC held back alone becomes the Esc key after a while, with no more input.
  if (keys_.empty() && late_answers_) KeepTyped(late_answers_->TakeTyped(clock_.Ticks(), !line_.CharReady()));
  return !keys_.empty();
}

uint8_t CallerText::ReadKey() {
  if (!KeyReady()) return line_.ReceiveChar();  // none: the line says so (255)
  const uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<int> CallerText::MillisecondsUntilHeldKey() const {
  if (!late_answers_) return std::nullopt;
  const auto ticks = late_answers_->TicksUntilLoneEscape(clock_.Ticks());
  if (!ticks) return std::nullopt;
  return MillisecondsForTicks(*ticks);
}

void CallerText::KeepTyped(std::string_view bytes) {
  for (char c : bytes) Take(static_cast<uint8_t>(c));
}

}  // namespace ky
