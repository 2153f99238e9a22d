#pragma once
// The sysop's local keyboard in the PC key model: one byte per key; a
// function or cursor key arrives as 0 followed by its scan code (F1..F10 =
// 59..68, Up 72, Down 80, Left 75, Right 77, Home 71, End 79, PgUp 73,
// PgDn 81, Ins 82, Del 83); a lone ESC is 27.
#include <cstdint>

namespace ky {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a key is waiting; never blocks.
  virtual bool KeyPressed() = 0;
  // The next key; called only after KeyPressed() returned true.
  virtual uint8_t ReadKey() = 0;
  // The descriptor to wait on for keys, or -1 when there is no keyboard.
  virtual int WaitDescriptor() const = 0;
  // The descriptor that is ready once the sysop's window changed size (a
  // look at the keys then draws the screen anew), or -1 when there is none.
  virtual int ResizeWaitDescriptor() const { return -1; }
};

}  // namespace ky
