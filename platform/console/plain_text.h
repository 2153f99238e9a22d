#pragma once
// Code page 437 text with control sequences, as the local screen takes it,
// made plain UTF-8 for a log or a terminal that shows no local screen:
// control sequences and control strings dropped, line feeds and tabs kept,
// other acting controls (CR, BEL, BS, FF) dropped, glyphs as UTF-8. State is
// kept across calls, so a sequence split over two writes is still dropped.
#include <string>
#include <string_view>

#include "platform/console/ansi_parser.h"

namespace ky {

class PlainText {
 public:
  std::string Feed(std::string_view bytes);

 private:
  class Collector final : public AnsiSink {
   public:
    void OnEvent(const AnsiEvent& event) override;
    std::string text;
  };
  AnsiParser parser_;
  Collector collector_;
};

}  // namespace ky
