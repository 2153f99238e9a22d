#pragma once
// The page counting of text file display, apart from any I/O: what each
// byte of the file turns into. The first pause comes after the 14th line
// end of the file, every later one after 21 further line ends.
#include <cstdint>

namespace ky {

enum class PagerStep {
  kCharacter,          // send the byte as a one-character text
  kLineEnd,            // end the line
  kLineEndThenPause,   // end the line, then pause for a key
  kNothing,            // a line feed: nothing is sent
  kEndOfFile,          // Ctrl-Z ends a text file
};

class TextPager {
 public:
  PagerStep Next(uint8_t byte);

 private:
  int line_counter_ = 1;
};

}  // namespace ky
