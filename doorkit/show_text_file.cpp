#include "doorkit/show_text_file.h"

#include <cstdio>
#include <memory>
#include <string>

#include "doorkit/file_checks.h"
#include "doorkit/input.h"
#include "doorkit/output.h"
#include "doorkit/text_pager.h"
#include "platform/files/dos_path.h"

namespace ky {

namespace {

void Pause(Kit& kit) {
  SendLine(kit, " ");
  SendText(kit, kPagePause);
  // The key typed is hidden: concealed, a blank, back over it.
  SendText(kit, "\x1b[8m \x1b[1D");
  WaitKey(kit);
  SendLine(kit, "\x1b[0m $WHITE$");
  SendLine(kit, " ");
}

}  // namespace

std::string FileNotFoundLine(std::string_view name) {
  return "File not found:" + std::string(name) + ", please report to SysOp.";
}

void ShowTextFile(Kit& kit, std::string_view name) {
  // Only reading is needed: a log the door may not write is still shown.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, std::fclose);
  if (CanReadFile(name)) file.reset(std::fopen(LocatePath(name).c_str(), "rb"));
  if (!file) {
    SendLine(kit, FileNotFoundLine(name));
    return;
  }
  TextPager pager;
  for (int c = std::fgetc(file.get()); c != EOF; c = std::fgetc(file.get())) {
    switch (pager.Next(static_cast<uint8_t>(c))) {
      case PagerStep::kCharacter:
        EchoChar(kit, static_cast<uint8_t>(c));
        break;
      case PagerStep::kLineEnd:
        SendLine(kit, "");
        break;
      case PagerStep::kLineEndThenPause:
        SendLine(kit, "");
        Pause(kit);
        break;
      case PagerStep::kNothing:
        break;
      case PagerStep::kEndOfFile:
        return;
    }
  }
}

}  // namespace ky
