// consoledemo [screen-file]: draws an ANSI screen file in the main window
// (rows 1 to 23) and a status line in rows 24 and 25 on the local terminal,
// then shows the PC key codes of the keys pressed ("0,66" for F8) until q.
// Without a terminal it prints the screen as text instead.
#include <poll.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/console/ansi_interpreter.h"
#include "platform/console/terminal_keyboard.h"
#include "platform/console/terminal_renderer.h"

namespace {

void WriteStatusLine(ky::ScreenModel& screen) {
  const auto write = [&](uint8_t attr, std::string_view text) {
    screen.SetAttribute(attr);
    for (unsigned char ch : text) screen.Put(ch);
  };
  screen.SetWindow(1, 24, 80, 25);
  write(0x4E, "1");
  write(0x70, "(Local) Console demo                  F8/F10: keys  q: quit");
  screen.ClearToEol();
  screen.GotoXY(1, 2);
  write(0x70, "Local console");
  write(0x71, " STATUS LINE ROW 25 ");
  screen.ClearToEol();
  screen.SetWindow(1, 1, 80, 23);
  screen.SetAttribute(ky::ScreenModel::kDefaultAttribute);
}

}  // namespace

int main(int argc, char** argv) {
  ky::ScreenModel screen;
  ky::TerminalRenderer renderer(screen, ky::LocalTerminal(false));
  ky::TerminalKeyboard keyboard(renderer);
  ky::AnsiInterpreter ansi(screen, [&renderer] { renderer.Bell(); });

  WriteStatusLine(screen);
  if (argc > 1) {
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
      renderer.Close();
      std::cerr << "consoledemo: cannot open " << argv[1] << "\n";
      return 1;
    }
    ansi.Feed(std::string(std::istreambuf_iterator<char>(file), {}));
  }
  ansi.Feed("\x1b[0m\r\nKeys:");
  renderer.Refresh();
  if (!renderer.Active()) {
    std::cout << screen.Dump();
    return 0;
  }

  for (;;) {
    pollfd wait{keyboard.WaitDescriptor(), POLLIN, 0};
    if (!keyboard.KeyPressed()) {
      poll(&wait, 1, 1000);
      continue;
    }
    const uint8_t key = keyboard.ReadKey();
    std::string shown = " " + std::to_string(key);
    if (key == 0 && keyboard.KeyPressed()) shown += "," + std::to_string(keyboard.ReadKey());
    ansi.Feed(shown);
    renderer.Refresh();
    if (key == 'q') break;
  }
  return 0;
}
