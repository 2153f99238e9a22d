#pragma once
// A base for test lines that script only what they are about: a line with
// no settings, modem lines or descriptors, that never waits and never ends;
// and text as the bytes a line takes.
#include <string_view>

#include "platform/line/line_stream.h"

namespace ky::testing {

inline std::span<const uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class LineStub : public LineStream {
 public:
  std::error_code Wait(int, WaitFor) override { return {}; }
  bool Carrier() const override { return true; }
  LineDescriptors Descriptors() const override { return {}; }
  LineSettings ReadSettings() const override { return {}; }
  std::error_code SetModemLines(bool, bool) override { return {}; }
  std::error_code EnableHardwareFlow() override { return {}; }
  std::error_code EnableSoftwareFlow() override { return {}; }
  void Deactivate() override {}
  void Close() override {}
};

}  // namespace ky::testing
