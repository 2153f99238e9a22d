#include "door/read_number.h"

#include "doorkit/input.h"
#include "doorkit/output.h"
#include "platform/text/text_helpers.h"
#include "registry/records.h"

namespace ky {

LineRules NumberRules(int16_t max_value) {
  return {[max_value](uint8_t key) {
            const bool digit = key >= '1' && key <= '9';
            return digit && key - '0' <= max_value ? KeyUse::kAdd : KeyUse::kIgnore;
          },
          [max_value](std::string_view text) {
            const int16_t value = DigitsToInt(text);
            return value >= 1 && value <= max_value;
          }};
}

int16_t ReadNumber(Kit& kit, int16_t max_value, size_t max_length) {
  LineEditor editor(max_length, NumberRules(max_value));
  EditLine(kit, editor);
  if (editor.Done()) SendNewLine(kit);
  return DigitsToInt(editor.Line());
}

int16_t ReadGameNumber(Kit& kit) { return ReadNumber(kit, kGameCount, 2); }

}  // namespace ky
