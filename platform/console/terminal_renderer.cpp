#include "platform/console/terminal_renderer.h"

#include <langinfo.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/console/cp437.h"

namespace ky {
namespace {

// What a fatal signal's handler needs to give the terminal back, prepared at
// open, because nothing of curses may run inside a handler.
struct EmergencyRestore {
  std::atomic<bool> armed{false};
  int output_fd = -1;
  int input_fd = -1;
  bool have_modes = false;
  termios modes{};
  char sequence[512] = {};
  size_t length = 0;
};
EmergencyRestore g_restore;

TerminalRenderer* g_open_renderer = nullptr;  // the one renderer that holds the terminal

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
// Ending signals that others may claim (the line layer takes SIGHUP and SIGTERM as carrier loss).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[NSIG];
bool g_installed[NSIG] = {};

void RestoreOnSignal(int signal_number) {
  if (g_restore.armed.exchange(false)) {
    [[maybe_unused]] ssize_t written = write(g_restore.output_fd, g_restore.sequence, g_restore.length);
    if (g_restore.have_modes) tcsetattr(g_restore.input_fd, TCSANOW, &g_restore.modes);
  }
  raise(signal_number);  // the default action again (SA_RESETHAND), once this handler returns
}

void Install(int signal_number) {
  struct sigaction action {};
  action.sa_handler = RestoreOnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  g_installed[signal_number] = sigaction(signal_number, &action, &g_previous[signal_number]) == 0;
}

void InstallSignalHandlers() {
  for (int s : kFatalSignals) Install(s);
  for (int s : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) Install(s);
  }
}

void RemoveSignalHandlers() {
  for (int s = 0; s < NSIG; ++s) {
    if (g_installed[s]) sigaction(s, &g_previous[s], nullptr);
    g_installed[s] = false;
  }
}

void AppendCapability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  const size_t length = std::strlen(value);
  if (g_restore.length + length > sizeof g_restore.sequence) return;
  std::memcpy(g_restore.sequence + g_restore.length, value, length);
  g_restore.length += length;
}

void CloseAtExit() {
  if (g_open_renderer != nullptr) g_open_renderer->Close();
}

}  // namespace

std::optional<TerminalDevice> LocalTerminal(bool standard_streams_are_the_line) {
  if (standard_streams_are_the_line || !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return std::nullopt;
  return TerminalDevice{STDIN_FILENO, STDOUT_FILENO, nullptr};
}

TerminalRenderer::TerminalRenderer(const ScreenModel& model, std::optional<TerminalDevice> device) : model_(model) {
  if (device && g_open_renderer == nullptr) Open(*device);
}

TerminalRenderer::~TerminalRenderer() { Close(); }

void TerminalRenderer::Open(const TerminalDevice& device) {
  std::setlocale(LC_CTYPE, "");  // ncursesw writes wide characters in the locale's encoding
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const int out_fd = dup(device.output_fd);
  const int in_fd = dup(device.input_fd);
  out_ = out_fd >= 0 ? fdopen(out_fd, "w") : nullptr;
  in_ = in_fd >= 0 ? fdopen(in_fd, "r") : nullptr;
  termios modes{};
  const bool have_modes = tcgetattr(device.input_fd, &modes) == 0;
  if (out_ != nullptr && in_ != nullptr) screen_ = newterm(device.term, out_, in_);
  if (screen_ == nullptr) {
    if (out_ != nullptr) fclose(out_);
    else if (out_fd >= 0) close(out_fd);
    if (in_ != nullptr) fclose(in_);
    else if (in_fd >= 0) close(in_fd);
    out_ = in_ = nullptr;
    return;  // an unknown terminal type: headless
  }
  input_fd_ = in_fd;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  idlok(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  SetUpColours();

  g_restore.output_fd = out_fd;
  g_restore.input_fd = in_fd;
  g_restore.modes = modes;
  g_restore.have_modes = have_modes;
  g_restore.length = 0;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) AppendCapability(name);
  g_restore.armed = true;
  g_open_renderer = this;
  static const bool registered = std::atexit(CloseAtExit) == 0;
  (void)registered;
  InstallSignalHandlers();
  shown_valid_ = false;
}

void TerminalRenderer::SetUpColours() {
  depth_ = ColourDepth::kNone;
  if (!has_colors() || start_color() != OK) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 128) {
    depth_ = ColourDepth::kSixteen;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    depth_ = ColourDepth::kEight;
  } else {
    return;
  }
  const int span = depth_ == ColourDepth::kSixteen ? 16 : 8;
  pair_zero_is_grey_ = COLOR_PAIRS <= span * 8;
  if (pair_zero_is_grey_) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < span; ++foreground) {
      const short pair = PairFor({static_cast<short>(foreground), static_cast<short>(background)});
      if (pair != 0) init_pair(pair, static_cast<short>(foreground), static_cast<short>(background));
    }
  }
}

short TerminalRenderer::PairFor(const CellStyle& style) const {
  if (depth_ == ColourDepth::kNone) return 0;
  const int span = depth_ == ColourDepth::kSixteen ? 16 : 8;
  const int index = style.background * span + style.foreground;
  // Pair 0 is the terminal's default colours and cannot be set; when every
  // pair is needed, grey on black (index 7) takes it and index 0 takes 7.
  return static_cast<short>(pair_zero_is_grey_ ? index ^ 7 : index + 1);
}

void TerminalRenderer::DrawCell(int row, int col, const ScreenCell& cell) {
  const CellStyle style = StyleForAttribute(cell.attr, depth_);
  attr_t attrs = A_NORMAL;
  if (style.bold) attrs |= A_BOLD;
  if (style.blink) attrs |= A_BLINK;
  if (style.reverse) attrs |= A_REVERSE;
  const wchar_t text[2] = {utf8_ ? static_cast<wchar_t>(Cp437ToUnicode(cell.ch))
                                 : static_cast<wchar_t>(static_cast<unsigned char>(Cp437ToAscii(cell.ch))),
                           L'\0'};
  cchar_t glyph;
  setcchar(&glyph, text, attrs, PairFor(style), nullptr);
  mvwadd_wch(stdscr, row - 1, col - 1, &glyph);  // the bottom-right cell answers ERR yet is drawn
}

void TerminalRenderer::Refresh() {
  if (!Active() || (shown_valid_ && model_.Generation() == shown_generation_)) return;
  set_term(screen_);
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int col = 1; col <= ScreenModel::kColumns; ++col) {
      const ScreenCell& cell = model_.At(row, col);
      ScreenCell& shown = shown_[(row - 1) * ScreenModel::kColumns + (col - 1)];
      if (shown_valid_ && shown == cell) continue;
      DrawCell(row, col, cell);
      shown = cell;
    }
  }
  curs_set(model_.CursorVisible() ? 1 : 0);
  wmove(stdscr, model_.CursorRow() - 1, model_.CursorColumn() - 1);
  wnoutrefresh(stdscr);
  doupdate();
  shown_valid_ = true;
  shown_generation_ = model_.Generation();
}

void TerminalRenderer::Redraw() {
  if (!Active()) return;
  set_term(screen_);
  clearok(curscr, TRUE);
  shown_valid_ = false;
}

void TerminalRenderer::Bell() {
  if (!Active()) return;
  set_term(screen_);
  beep();
}

int TerminalRenderer::ReadInput(wint_t& value) {
  if (!Active()) return ERR;
  set_term(screen_);
  return wget_wch(stdscr, &value);
}

void TerminalRenderer::Close() {
  if (!Active()) return;
  g_restore.armed = false;
  RemoveSignalHandlers();
  set_term(screen_);
  curs_set(1);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  fclose(out_);
  fclose(in_);
  out_ = in_ = nullptr;
  input_fd_ = -1;
  g_open_renderer = nullptr;
}

}  // namespace ky
