#include "doorkit/caller_text.h"

#include "doorkit/timer.h"

namespace ky {

void CallerText::Send(std::string_view text) {
  if (charset_ == CallerCharset::kUtf8) {
    coloured_.clear();
    colours_.Pass(text, coloured_);
    line_.Send(Cp437ToUtf8(coloured_));
  } else {
    line_.Send(text);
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

void CallerText::AwaitLateAnswers(const CharsetProbe& probe, uint32_t wait_end) {
  late_answers_ = probe;
  late_answers_since_ = wait_end;
}

void CallerText::EndLateAnswersWhenDue() {
  if (!late_answers_ || clock_.Ticks() - late_answers_since_ < CharsetProbe::kLateAnswerTicks) return;
  KeepTyped(late_answers_->TakeAll());
  late_answers_.reset();
}

void CallerText::Receive(uint8_t byte) {
  EndLateAnswersWhenDue();
  if (!late_answers_) return Take(byte);
  late_answers_->Feed(byte);
  KeepTyped(late_answers_->TakeTyped(!line_.CharReady()));
  if (late_answers_->Done()) late_answers_.reset();
}

bool CallerText::KeyReady() {
  EndLateAnswersWhenDue();
  while (keys_.empty() && line_.CharReady()) Receive(line_.ReceiveChar());
  return !keys_.empty();
}

uint8_t CallerText::ReadKey() {
  if (!KeyReady()) return line_.ReceiveChar();  // none: the line says so (255)
  const uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<int> CallerText::MillisecondsUntilHeldKey() const {
  if (!late_answers_ || !late_answers_->Holding()) return std::nullopt;
  const uint32_t late = clock_.Ticks() - late_answers_since_;
  return MillisecondsForTicks(late < CharsetProbe::kLateAnswerTicks ? CharsetProbe::kLateAnswerTicks - late : 0);
}

void CallerText::KeepTyped(std::string_view bytes) {
  for (char c : bytes) Take(static_cast<uint8_t>(c));
}

}  // namespace ky
