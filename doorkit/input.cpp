#include "doorkit/input.h"

#include "doorkit/caller_watch.h"
#include "doorkit/output.h"
#include "doorkit/status_line.h"
#include "doorkit/sysop_keys.h"

namespace ky {

namespace {

constexpr int kLastColumn = 80;

}  // namespace

uint8_t WaitKey(Kit& kit) {
  WaitForInput(kit);
  uint8_t key;
  if (kit.keyboard.KeyPressed()) {
    key = kit.keyboard.ReadKey();
    if (kit.values.SysopKeys) SysopKey(kit, key);
  } else {
    key = kit.caller_text.ReadKey();
  }
  RefreshStatusLine(kit);
  return key;
}

void EditLine(Kit& kit, LineEditor& editor) {
  while (!editor.Done() && kit.line.CarrierPresent()) {
    for (const EditStep& step : editor.Press(WaitKey(kit))) {
      if (!step.echo) {
        SendText(kit, step.text);
        continue;
      }
      if (kit.caller_column.Column() >= kLastColumn) SendNewLine(kit);
      EchoChar(kit, static_cast<uint8_t>(step.text[0]));
    }
  }
}

void InputLine(Kit& kit, std::string& line, size_t max_length) {
  line.clear();
  LineEditor editor(max_length);
  EditLine(kit, editor);
  line = editor.Line();
  if (!kit.line.CarrierPresent()) EndDoor(kit, false);
}

}  // namespace ky
