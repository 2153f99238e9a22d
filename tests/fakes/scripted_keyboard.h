#pragma once
// A local keyboard that gives the keys a test pushed, in order. An extended
// key is its two bytes: Push(std::string("\0\x42", 2)) or PushExtended(66).
#include <deque>
#include <stdexcept>
#include <string_view>

#include "platform/console/keyboard.h"

namespace ky::testing {

class ScriptedKeyboard final : public Keyboard {
 public:
  void Push(std::string_view keys) {
    for (unsigned char key : keys) keys_.push_back(key);
  }
  void PushExtended(uint8_t scan_code) {
    keys_.push_back(0);
    keys_.push_back(scan_code);
  }
  bool KeyPressed() override { return !keys_.empty(); }
  uint8_t ReadKey() override {
    if (keys_.empty()) throw std::logic_error("ReadKey with no key pressed");
    const uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
  }
  int WaitDescriptor() const override { return -1; }
  size_t Pending() const { return keys_.size(); }

 private:
  std::deque<uint8_t> keys_;
};

}  // namespace ky::testing
