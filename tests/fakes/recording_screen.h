#pragma once
// A local screen that keeps everything written to it.
#include <string>

#include "doorkit/local_screen.h"

namespace ky::testing {

class RecordingScreen final : public LocalScreen {
 public:
  void Write(std::string_view bytes) override { text_.append(bytes); }
  const std::string& Text() const { return text_; }
  void Reset() { text_.clear(); }

 private:
  std::string text_;
};

}  // namespace ky::testing
