/*
 * Runs the bytes through an AnsiParser kept across calls and collects what its events leave as
 * UTF-8 text.
 */
#include "platform/console/plain_text.h"

#include "platform/console/cp437.h"
#include "platform/console/utf8.h"

namespace ky {

std::string PlainText::Feed(std::string_view bytes) {
  // The text was moved out on the last call, which leaves it unspecified, so it is cleared first.
  collector_.text.clear();
  parser_.Feed(bytes, collector_);
  return std::move(collector_.text);
}

void PlainText::Collector::OnEvent(const AnsiEvent& event) {
  if (event.kind == AnsiEvent::Kind::kPrint) {
    for (unsigned char glyph : event.text) AppendUtf8(text, Cp437ToUnicode(glyph));
  } else if (event.kind == AnsiEvent::Kind::kControl && !IsActingControl(event.byte)) {
    AppendUtf8(text, Cp437ToUnicode(event.byte));
  } else if (event.kind == AnsiEvent::Kind::kControl && (event.byte == '\n' || event.byte == '\t')) {
    text += static_cast<char>(event.byte);
  }
}

}  // namespace ky
