#include "door/read_number.h"

#include "door/number_field.h"
#include "doorkit/input.h"
#include "doorkit/output.h"
#include "registry/records.h"

namespace ky {

namespace {

constexpr int kLastColumn = 79;

}  // namespace

int16_t ReadNumber(Kit& kit, int16_t max_value, size_t max_length) {
  NumberField field(max_value, max_length);
  while (!field.Done() && kit.line.CarrierPresent()) {
    for (const EditStep& step : field.Press(WaitKey(kit))) {
      if (!step.echo) {
        SendText(kit, step.text);
        continue;
      }
      if (kit.screen.WhereX() > kLastColumn) SendNewLine(kit);
      EchoChar(kit, static_cast<uint8_t>(step.text.front()));
    }
  }
  if (field.Done()) SendNewLine(kit);
  return field.Value();
}

int16_t ReadGameNumber(Kit& kit) { return ReadNumber(kit, kGameCount, 2); }

}  // namespace ky
