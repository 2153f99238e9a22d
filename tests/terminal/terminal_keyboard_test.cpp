#include "platform/console/terminal_keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/key_decoding.h"
#include "terminal/pipe_terminal.h"

namespace ky {
namespace {

std::string ReadAll(Keyboard& keyboard) {
  std::string keys;
  while (keyboard.KeyPressed()) keys.push_back(static_cast<char>(keyboard.ReadKey()));
  return keys;
}

using namespace std::string_literals;

// What the sysop's terminal sends for a key, and the PC key it must become.
struct KeyCase {
  const char* term;
  std::string bytes;
  std::string pc_key;
};

const KeyCase kKeyCases[] = {
    {"xterm", "\x1bOP", "\0\x3b"s},      {"xterm", "\x1b[15~", "\0\x3f"s},  {"xterm", "\x1b[19~", "\0\x42"s},
    {"xterm", "\x1b[21~", "\0\x44"s},    {"xterm", "\x1bOA", "\0\x48"s},    {"xterm", "\x1bOB", "\0\x50"s},
    {"xterm", "\x1bOD", "\0\x4b"s},      {"xterm", "\x1bOC", "\0\x4d"s},    {"xterm", "\x1bOH", "\0\x47"s},
    {"xterm", "\x1bOF", "\0\x4f"s},      {"xterm", "\x1b[5~", "\0\x49"s},   {"xterm", "\x1b[6~", "\0\x51"s},
    {"xterm", "\x1b[2~", "\0\x52"s},     {"xterm", "\x1b[3~", "\0\x53"s},   {"xterm", "\x7f", "\x08"s},
    {"xterm", "\r", "\r"s},              {"xterm", "aZ9 ", "aZ9 "s},        {"xterm", "\x01\x0e", "\x01\x0e"s},
    {"xterm", "\xc3\xa9\xc3\x87", "\x82\x80"s},                            // é and Ç typed in UTF-8
    {"xterm", "\xe2\x82\xac", ""s},                                          // the euro sign is not in CP437
    {"tmux-256color", "\x1b[19~", "\0\x42"s}, {"tmux-256color", "\x1b[21~", "\0\x44"s},
    {"tmux-256color", "\x1b[1~", "\0\x47"s},  {"tmux-256color", "\x1b[4~", "\0\x4f"s},
    {"screen", "\x1b[20~", "\0\x43"s},        {"screen", "\x1bOA", "\0\x48"s},
    {"vt100", "\x1bOP", "\0\x3b"s},           {"vt100", "\x1bOA", "\0\x48"s},
};

TEST(TerminalKeyboard, TerminalByteSequencesBecomePcKeys) {
  for (const KeyCase& c : kKeyCases) {
    PipeTerminal terminal(c.term);
    ASSERT_TRUE(terminal.renderer().Active()) << c.term;
    TerminalKeyboard keyboard(terminal.renderer());
    EXPECT_FALSE(keyboard.KeyPressed());
    terminal.Type(c.bytes);
    EXPECT_EQ(ReadAll(keyboard), c.pc_key) << c.term << " " << c.bytes;
  }
}

TEST(TerminalKeyboard, SeveralKeysInOneReadComeOutInOrder) {
  PipeTerminal terminal("xterm");
  TerminalKeyboard keyboard(terminal.renderer());
  terminal.Type("x\x1b[19~y\x1b[21~");
  EXPECT_EQ(ReadAll(keyboard), "x\0\x42y\0\x44"s);
  EXPECT_GE(keyboard.WaitDescriptor(), 0);
}

TEST(TerminalKeyboard, HeadlessHasNoKeysAndNothingToWaitOn) {
  ScreenModel model;
  TerminalRenderer renderer(model, std::nullopt);
  TerminalKeyboard keyboard(renderer);
  EXPECT_FALSE(renderer.Active());
  EXPECT_FALSE(keyboard.KeyPressed());
  EXPECT_EQ(keyboard.WaitDescriptor(), -1);
  renderer.Refresh();  // nothing to draw on, nothing happens
}

TEST(PcKeyBytes, KeyCodesWithoutAPcKeyAreDropped) {
  EXPECT_EQ(PcKeyBytes(true, KEY_F(11)), "");
  EXPECT_EQ(PcKeyBytes(true, KEY_MOUSE), "");
  EXPECT_EQ(PcKeyBytes(true, KEY_BACKSPACE), "\x08");
  EXPECT_EQ(PcKeyBytes(true, KEY_ENTER), "\r");
  EXPECT_EQ(PcKeyBytes(true, KEY_A1), "\0\x47"s);
  EXPECT_EQ(PcKeyBytes(false, 0x1b), "\x1b");
}

}  // namespace
}  // namespace ky
