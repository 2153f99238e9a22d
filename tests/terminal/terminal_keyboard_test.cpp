#include "platform/console/terminal_keyboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <csignal>
#include <string>

#include "fakes/pty_pair.h"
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
    // F11 and F12; Shift-, Ctrl- and Alt-F1 and -F10; Ctrl-cursor; Shift-Tab.
    {"xterm", "\x1b[23~", "\0\x85"s},       {"xterm", "\x1b[24~", "\0\x86"s},
    {"xterm", "\x1b[1;2P", "\0\x54"s},      {"xterm", "\x1b[21;2~", "\0\x5d"s},
    {"xterm", "\x1b[1;5P", "\0\x5e"s},      {"xterm", "\x1b[21;5~", "\0\x67"s},
    {"xterm", "\x1b[1;3P", "\0\x68"s},      {"xterm", "\x1b[21;3~", "\0\x71"s},
    {"xterm", "\x1b[1;5D", "\0\x73"s},      {"xterm", "\x1b[1;5C", "\0\x74"s},
    {"xterm", "\x1b[1;5H", "\0\x77"s},      {"xterm", "\x1b[1;5F", "\0\x75"s},
    {"xterm", "\x1b[5;5~", "\0\x84"s},      {"xterm", "\x1b[6;5~", "\0\x76"s},
    {"xterm", "\x1b[Z", "\0\x0f"s},         {"xterm", "\x1b[1;2D", "\0\x4b"s},
    {"tmux-256color", "\x1b[1;5D", "\0\x73"s}, {"tmux-256color", "\x1b[24~", "\0\x86"s},
    {"screen", "\x1b[Z", "\0\x0f"s},
    // Alt with a letter or digit comes as ESC and the character.
    {"xterm", "\x1bx", "\0\x2d"s},          {"xterm", "\x1bX", "\0\x2d"s},
    {"xterm", "\x1b" "1", "\0\x78"s},       {"tmux-256color", "\x1bq", "\0\x10"s},
    {"xterm", "a\x1bmb", "a\0\x32" "b"s},    {"xterm", "\x1b!", "\x1b!"s},
    {"xterm", "\x1b\x1b[1;5D", "\x1b\0\x73"s}, {"xterm", "\x1b", "\x1b"s},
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

// A change of the window's size that comes just before a wait begins must
// still end it: the descriptor a wait polls is ready from the signal on,
// the next look at the keys takes the change (no key) and the screen is
// drawn whole again; then the descriptor is quiet, so the wait after that
// sleeps.
TEST(TerminalKeyboard, AWindowChangeWakesTheNextWaitAndTheScreenIsDrawnAnew) {
  PipeTerminal terminal("xterm");
  TerminalKeyboard keyboard(terminal.renderer());
  const std::string text = "Command (?/help):";
  for (char c : text) terminal.model.Put(static_cast<uint8_t>(c));
  terminal.renderer().Refresh();
  ASSERT_NE(terminal.Drain().find(text), std::string::npos);
  pollfd resize{keyboard.ResizeWaitDescriptor(), POLLIN, 0};
  ASSERT_GE(resize.fd, 0);
  const auto ready = [&resize] { return poll(&resize, 1, 0); };
  EXPECT_EQ(ready(), 0);

  ASSERT_EQ(std::raise(SIGWINCH), 0);
  EXPECT_EQ(ready(), 1);
  EXPECT_FALSE(keyboard.KeyPressed());
  EXPECT_EQ(ready(), 0);
  terminal.renderer().Refresh();
  EXPECT_NE(terminal.Drain().find(text), std::string::npos);

  // Many changes before the look: all taken at once.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(std::raise(SIGWINCH), 0);
  EXPECT_EQ(ready(), 1);
  EXPECT_FALSE(keyboard.KeyPressed());
  EXPECT_EQ(ready(), 0);
  terminal.Type("k");
  EXPECT_EQ(ReadAll(keyboard), "k");
}

// curses reads the window's size before its handler goes in, so a change
// in between reaches nobody: a window that is not the size curses started
// with counts as changed at opening.
TEST(TerminalKeyboard, AWindowChangedWhileTheTerminalOpensCountsAsAChange) {
  const struct {
    const char* name;
    unsigned short rows, columns;
    bool changed;
  } cases[] = {
      {"the size curses started with", 25, 80, false},
      {"changed before the handlers went in", 30, 100, true},
  };
  for (const auto& c : cases) {
    testing::PtyPair pty;
    const winsize size{c.rows, c.columns, 0, 0};
    ASSERT_EQ(ioctl(pty.Slave(), TIOCSWINSZ, &size), 0);
    // The size curses starts with (it takes these over the window's).
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    ScreenModel model;
    TerminalRenderer renderer(model, TerminalDevice{pty.Slave(), pty.Slave(), "xterm"});
    ASSERT_TRUE(renderer.Active()) << c.name;
    TerminalKeyboard keyboard(renderer);
    pollfd resize{keyboard.ResizeWaitDescriptor(), POLLIN, 0};
    EXPECT_EQ(poll(&resize, 1, 0), c.changed ? 1 : 0) << c.name;
    EXPECT_FALSE(keyboard.KeyPressed()) << c.name;
    EXPECT_EQ(poll(&resize, 1, 0), 0) << c.name;
  }
}

TEST(TerminalKeyboard, HeadlessHasNoKeysAndNothingToWaitOn) {
  ScreenModel model;
  TerminalRenderer renderer(model, std::nullopt);
  TerminalKeyboard keyboard(renderer);
  EXPECT_FALSE(renderer.Active());
  EXPECT_FALSE(keyboard.KeyPressed());
  EXPECT_EQ(keyboard.WaitDescriptor(), -1);
  EXPECT_EQ(keyboard.ResizeWaitDescriptor(), -1);
  renderer.Refresh();  // nothing to draw on, nothing happens
}

TEST(PcKeyBytes, ExtendedKeysBecomeTheirPcScanCodes) {
  struct {
    const char* name;
    int key;
    const char* key_name;
    std::string pc_key;
  } cases[] = {
      {"F1", KEY_F(1), "", "\0\x3b"s},
      {"F10", KEY_F(10), "", "\0\x44"s},
      {"F11", KEY_F(11), "", "\0\x85"s},
      {"F12", KEY_F(12), "", "\0\x86"s},
      {"Shift-F1", KEY_F(13), "", "\0\x54"s},
      {"Shift-F10", KEY_F(22), "", "\0\x5d"s},
      {"Shift-F12", KEY_F(24), "", "\0\x88"s},
      {"Ctrl-F1", KEY_F(25), "", "\0\x5e"s},
      {"Ctrl-F10", KEY_F(34), "", "\0\x67"s},
      {"Ctrl-F12", KEY_F(36), "", "\0\x8a"s},
      {"Ctrl-Shift-F1 as Ctrl-F1", KEY_F(37), "", "\0\x5e"s},
      {"Alt-F1", KEY_F(49), "", "\0\x68"s},
      {"Alt-F10", KEY_F(58), "", "\0\x71"s},
      {"Alt-F12", KEY_F(60), "", "\0\x8c"s},
      {"Alt-Shift-F3 as Alt-F3", KEY_F(63), "", "\0\x6a"s},
      {"F64 has no PC key", KEY_F(64), "", ""},
      {"Shift-Tab", KEY_BTAB, "", "\0\x0f"s},
      {"Shift-Left as Left", KEY_SLEFT, "", "\0\x4b"s},
      {"Shift-Up as Up", 600, "kUP", "\0\x48"s},
      {"Ctrl-Left", 550, "kLFT5", "\0\x73"s},
      {"Ctrl-Right", 565, "kRIT5", "\0\x74"s},
      {"Ctrl-Home", 540, "kHOM5", "\0\x77"s},
      {"Ctrl-End", 535, "kEND5", "\0\x75"s},
      {"Ctrl-PgUp", 560, "kPRV5", "\0\x84"s},
      {"Ctrl-PgDn", 555, "kNXT5", "\0\x76"s},
      {"Ctrl-Up", 571, "kUP5", "\0\x8d"s},
      {"Ctrl-Del", 524, "kDC5", "\0\x93"s},
      {"Ctrl-Shift-Left as Ctrl-Left", 551, "kLFT6", "\0\x73"s},
      {"Alt-Left", 548, "kLFT3", "\0\x9b"s},
      {"Alt-PgDn", 556, "kNXT3", "\0\xa1"s},
      {"Ctrl-Alt-Del as Alt-Del", 527, "kDC7", "\0\xa3"s},
      {"unknown modifier", 552, "kLFT9", ""},
      {"unknown name", 700, "kxIN", ""},
      {"mouse", KEY_MOUSE, "KEY_MOUSE", ""},
      {"backspace", KEY_BACKSPACE, "", "\x08"},
      {"keypad Enter", KEY_ENTER, "", "\r"},
      {"keypad Home", KEY_A1, "", "\0\x47"s},
  };
  for (const auto& c : cases) EXPECT_EQ(PcKeyBytes(true, c.key, c.key_name), c.pc_key) << c.name;
  EXPECT_EQ(PcKeyBytes(false, 0x1b), "\x1b");
}

TEST(AltKeyBytes, LettersAndDigitsGiveTheirKeysScanCodes) {
  // The PC keyboard's scan codes, key by key.
  const std::string letters = "qwertyuiopasdfghjklzxcvbnm";
  const int scans[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (size_t i = 0; i < letters.size(); ++i) {
    const std::string pc_key{'\0', static_cast<char>(scans[i])};
    EXPECT_EQ(AltKeyBytes(static_cast<uint8_t>(letters[i])), pc_key) << letters[i];
    EXPECT_EQ(AltKeyBytes(static_cast<uint8_t>(letters[i] - 'a' + 'A')), pc_key) << letters[i];
  }
  const std::string digits = "1234567890-=";
  for (size_t i = 0; i < digits.size(); ++i) {
    EXPECT_EQ(AltKeyBytes(static_cast<uint8_t>(digits[i])), (std::string{'\0', static_cast<char>(120 + i)})) << digits[i];
  }
  for (uint32_t other : {0u, 0x1bu, 0x0du, uint32_t{' '}, uint32_t{'!'}, uint32_t{'['}, 0xe9u, 0x3b1u}) {
    EXPECT_EQ(AltKeyBytes(other), "") << other;
  }
}

}  // namespace
}  // namespace ky
