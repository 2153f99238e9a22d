// Any bytes as the door's text to a UTF-8 caller and as what a caller's
// terminal sends: text sent as UTF-8 and typed back is itself, typed bytes
// never give more keys than bytes, and the character-set probe never hands
// on more than it was given, answers taken out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "doorkit/charset_probe.h"
#include "platform/console/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  ky::Utf8KeyDecoder round_trip;
  std::string back;
  for (char c : ky::Cp437ToUtf8(bytes)) round_trip.Feed(static_cast<uint8_t>(c), back);
  if (back != bytes) std::abort();

  ky::Utf8KeyDecoder typed;
  std::string keys;
  for (char c : bytes) typed.Feed(static_cast<uint8_t>(c), keys);
  if (keys.size() > bytes.size()) std::abort();

  ky::CharsetProbe probe;
  std::string passed;
  for (size_t i = 0; i < bytes.size(); ++i) {
    probe.Feed(static_cast<uint8_t>(bytes[i]));
    passed += probe.TakeTyped(i + 1 == bytes.size());
  }
  if (passed.size() > bytes.size()) std::abort();
  // Without an answer's last byte nothing is held back but the start of one
  // (and what the type-ahead buffer had no room for).
  const size_t kept = std::min(bytes.size(), ky::CharsetProbe::kTypeAhead);
  if (bytes.find('R') == std::string::npos && passed.size() + 16 < kept) std::abort();
  // Once no answer is due, everything held back comes as typed.
  passed += probe.TakeAll();
  if (bytes.find('R') == std::string::npos && passed.size() < kept) std::abort();
  return 0;
}
