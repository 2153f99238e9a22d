#include "platform/console/terminal_renderer.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/console/cp437.h"
#include "platform/console/row_scroll.h"
#include "platform/console/utf8.h"
#include "platform/files/descriptor.h"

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
  // The action that was there before (usually the default) takes the
  // signal again once this handler returns.
  sigaction(signal_number, &g_previous[signal_number], nullptr);
  raise(signal_number);
}

void Install(int signal_number) {
  struct sigaction action {};
  action.sa_handler = RestoreOnSignal;
  sigemptyset(&action.sa_mask);
  g_installed[signal_number] = sigaction(signal_number, &action, &g_previous[signal_number]) == 0;
}

void InstallSignalHandlers() {
  for (int s : kFatalSignals) Install(s);
  for (int s : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) Install(s);
  }
}

// A change of the window's size (SIGWINCH) writes a byte here, so that a
// wait on the terminal wakes even when the change came just before it
// began; the next key read takes it. Made once, kept for the process.
int g_resize_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_resize_pending = 0;
struct sigaction g_previous_resize {};
bool g_resize_installed = false;

void OnResize(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  // curses' own handler first: it notes the change the next key read reports.
  if (g_previous_resize.sa_flags & SA_SIGINFO) {
    g_previous_resize.sa_sigaction(signal_number, info, context);
  } else if (g_previous_resize.sa_handler != SIG_DFL && g_previous_resize.sa_handler != SIG_IGN) {
    g_previous_resize.sa_handler(signal_number);
  }
  g_resize_pending = 1;
  // A full pipe is as ready as one byte makes it: nothing to do on failure.
  (void)!write(g_resize_pipe[1], "", 1);
  errno = saved_errno;
}

// After newterm, whose handler this one calls before its own work.
void CatchResize() {
  if (g_resize_pipe[0] < 0 && pipe2(g_resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_sigaction = OnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a waiting poll() returns at once
  g_resize_installed = sigaction(SIGWINCH, &action, &g_previous_resize) == 0;
}

// A change between curses reading the window's size and the handlers going
// in reached neither: a window that is not the size curses knows counts as
// changed now. Called on the screen just made.
void ReportChangeSinceStart(int output_fd) {
  winsize size{};
  if (ioctl(output_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && (size.ws_row != LINES || size.ws_col != COLS)) {
    raise(SIGWINCH);
  }
}

void TakeResizeWake() {
  if (!g_resize_pending) return;
  g_resize_pending = 0;
  char bytes[64];
  // A short read has taken the last of them.
  while (read(g_resize_pipe[0], bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes)) {
  }
}

// Puts back what was there before, unless someone has claimed the signal since.
void RemoveSignalHandlers() {
  struct sigaction resize {};
  if (g_resize_installed && sigaction(SIGWINCH, nullptr, &resize) == 0 && (resize.sa_flags & SA_SIGINFO) &&
      resize.sa_sigaction == OnResize) {
    sigaction(SIGWINCH, &g_previous_resize, nullptr);
  }
  g_resize_installed = false;
  for (int s = 0; s < NSIG; ++s) {
    struct sigaction current {};
    if (g_installed[s] && sigaction(s, nullptr, &current) == 0 && current.sa_handler == RestoreOnSignal) {
      sigaction(s, &g_previous[s], nullptr);
    }
    g_installed[s] = false;
  }
}

// Where tputs puts the bytes of a capability (its callback takes no context).
std::string* g_capability_out = nullptr;

int AppendCapabilityByte(int byte) {
  g_capability_out->push_back(static_cast<char>(byte));
  return byte;
}

// A terminfo string as the terminal must receive it: parameters already
// applied, padding ("$<5>") turned into what the line speed needs.
void AppendCapability(std::string& out, const char* capability) {
  if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return;
  g_capability_out = &out;
  tputs(capability, 1, AppendCapabilityByte);
  g_capability_out = nullptr;
}

// Prepares what RestoreOnSignal writes and sets (`modes` null: the terminal
// modes could not be read, so none are put back).
void ArmEmergencyRestore(int output_fd, int input_fd, const termios* modes) {
  g_restore.output_fd = output_fd;
  g_restore.input_fd = input_fd;
  g_restore.have_modes = modes != nullptr;
  if (modes != nullptr) g_restore.modes = *modes;
  std::string restore;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) AppendCapability(restore, tigetstr(name));
  g_restore.length = std::min(restore.size(), sizeof g_restore.sequence);
  std::memcpy(g_restore.sequence, restore.data(), g_restore.length);
  g_restore.armed = true;
}

void CloseAtExit() {
  if (g_open_renderer != nullptr) g_open_renderer->Close();
}

// Whether the terminal takes bytes now without waiting.
bool TakesBytes(int fd) {
  pollfd ready{fd, POLLOUT, 0};
  return poll(&ready, 1, 0) == 1 && (ready.revents & POLLOUT) != 0;
}

// The terminal opened anew for frames, so that writing them never waits;
// where it cannot be opened again, a duplicate that may wait.
Descriptor FrameDescriptor(int output_fd) {
  Descriptor fd = OpenForWritingWithoutWaiting(output_fd);
  return fd.Valid() ? std::move(fd) : Descriptor(dup(output_fd));
}

// A stream of its own on a duplicate of `fd`; null when there is none.
TerminalRenderer::Stream StreamOnCopy(int fd, const char* mode) {
  Descriptor copy(dup(fd));
  if (!copy.Valid()) return nullptr;
  TerminalRenderer::Stream stream(fdopen(copy.Get(), mode));
  if (stream != nullptr) copy.Release();  // the stream closes it now
  return stream;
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
  std::setlocale(LC_CTYPE, "");  // ncursesw reads typed characters in the locale's encoding
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // curses gets streams of its own, which it closes with its screen.
  out_ = StreamOnCopy(device.output_fd, "w");
  in_ = StreamOnCopy(device.input_fd, "r");
  termios modes{};
  const bool have_modes = tcgetattr(device.input_fd, &modes) == 0;
  // Before newterm, which would otherwise claim the ending signals itself.
  InstallSignalHandlers();
  if (out_ != nullptr && in_ != nullptr) screen_ = newterm(device.term, out_.get(), in_.get());
  if (screen_ == nullptr) {
    RemoveSignalHandlers();
    out_.reset();
    in_.reset();
    return;  // an unknown terminal type: headless
  }
  input_fd_ = fileno(in_.get());
  output_fd_ = fileno(out_.get());
  frame_fd_ = FrameDescriptor(output_fd_);
  CatchResize();
  ReportChangeSinceStart(output_fd_);
  SetUpCurses();
  caps_ = ReadCapabilities();
  depth_ = DepthFor(caps_);
  ArmEmergencyRestore(output_fd_, input_fd_, have_modes ? &modes : nullptr);
  g_open_renderer = this;
  static const bool registered = std::atexit(CloseAtExit) == 0;
  (void)registered;
  shown_valid_ = false;
}

void TerminalRenderer::SetUpCurses() {
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  // curses clears the screen once now, so that reading keys (which
  // refreshes a touched window) never paints over the frames drawn here.
  wnoutrefresh(stdscr);
  doupdate();
}

TerminalRenderer::Capabilities TerminalRenderer::ReadCapabilities() {
  const auto string_capability = [](const char* name) -> const char* {
    const char* value = tigetstr(name);
    return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
  };
  Capabilities caps;
  caps.cup = string_capability("cup");
  caps.sgr0 = string_capability("sgr0");
  caps.bold = string_capability("bold");
  caps.blink = string_capability("blink");
  caps.rev = string_capability("rev");
  caps.setaf = string_capability("setaf");
  caps.setab = string_capability("setab");
  caps.civis = string_capability("civis");
  caps.cnorm = string_capability("cnorm");
  caps.csr = string_capability("csr");
  caps.ind = string_capability("ind");
  caps.indn = string_capability("indn");
  caps.il = string_capability("il");
  caps.il1 = string_capability("il1");
  caps.dl = string_capability("dl");
  caps.dl1 = string_capability("dl1");
  caps.erases_in_colour = tigetflag("bce") == 1;
  caps.last_cell_scrolls = tigetflag("am") == 1 && tigetflag("xenl") != 1;
  return caps;
}

ColourDepth TerminalRenderer::DepthFor(const Capabilities& caps) {
  if (caps.setaf == nullptr || caps.setab == nullptr) return ColourDepth::kNone;
  const int colours = tigetnum("colors");
  return colours >= 16 ? ColourDepth::kSixteen : colours >= 8 ? ColourDepth::kEight : ColourDepth::kNone;
}

void TerminalRenderer::Emit(const char* capability) { AppendCapability(frame_, capability); }

void TerminalRenderer::MoveTo(int row, int col) {
  if (row == terminal_row_ && col == terminal_col_) return;
  if (caps_.cup != nullptr) Emit(tiparm(caps_.cup, row - 1, col - 1));
  terminal_row_ = row;
  terminal_col_ = col;
}

void TerminalRenderer::SetAttribute(uint8_t attr) {
  if (attr == terminal_attr_) return;
  const CellStyle style = StyleForAttribute(attr, depth_);
  const CellStyle was = terminal_attr_ < 0 ? CellStyle{} : StyleForAttribute(static_cast<uint8_t>(terminal_attr_), depth_);
  // Only sgr0 turns bold, blink or reverse off, and it resets the colours too.
  const bool reset = terminal_attr_ < 0 || (was.bold && !style.bold) || (was.blink && !style.blink) ||
                     (was.reverse && !style.reverse);
  if (reset) Emit(caps_.sgr0);
  if (style.bold && (reset || !was.bold)) Emit(caps_.bold);
  if (style.blink && (reset || !was.blink)) Emit(caps_.blink);
  if (style.reverse && (reset || !was.reverse)) Emit(caps_.rev);
  if (depth_ != ColourDepth::kNone) {
    if (reset || style.foreground != was.foreground) Emit(tiparm(caps_.setaf, style.foreground));
    if (reset || style.background != was.background) Emit(tiparm(caps_.setab, style.background));
  }
  terminal_attr_ = attr;
}

void TerminalRenderer::AppendGlyph(uint8_t ch) {
  if (!utf8_) {
    frame_ += Cp437ToAscii(ch);
    return;
  }
  AppendUtf8(frame_, Cp437ToUnicode(ch));  // all of them below 0x10000
}

void TerminalRenderer::Send() {
  unsent_ += frame_;
  frame_.clear();
  SendUnsent();
}

void TerminalRenderer::SendUnsent() {
  while (!unsent_.empty()) {
    const ssize_t n = write(frame_fd_.Get(), unsent_.data(), unsent_.size());
    if (n < 0 && errno == EINTR) continue;
    // A terminal that takes nothing now keeps the rest for a later frame; one
    // that is gone (any other error) gets nothing more.
    if (n < 0 && errno != EAGAIN) unsent_.clear();
    if (n <= 0) return;
    unsent_.erase(0, static_cast<size_t>(n));
  }
}

void TerminalRenderer::Refresh() {
  if (!Active()) return;
  // The sysop's terminal never holds up the caller: while it has not taken
  // the last frame no new one is made (what is queued stays one frame at
  // most), and the first one after it brings the terminal up to the model.
  if (!unsent_.empty()) SendUnsent();
  if (!unsent_.empty() || (shown_valid_ && model_.Generation() == shown_generation_)) return;
  set_term(screen_);
  if (!shown_valid_) terminal_attr_ = terminal_row_ = terminal_col_ = terminal_cursor_visible_ = -1;
  // A terminal smaller than the PC screen shows its top left part.
  const int rows = std::min(ScreenModel::kRows, LINES);
  const int cols = std::min(ScreenModel::kColumns, COLS);
  const int top = centred_ ? (LINES - rows) / 2 : 0;
  const int left = centred_ ? (COLS - cols) / 2 : 0;
  if (shown_valid_) ScrollMovedRows(top, rows, cols);
  for (int row = 1; row <= rows; ++row) {
    DrawChangedCells(row, top, left, cols, shown_valid_ && !shown_row_unknown_[row - 1]);
    shown_row_unknown_[row - 1] = false;
  }
  const int visible = model_.CursorVisible() ? 1 : 0;
  if (visible != terminal_cursor_visible_) {
    Emit(visible ? caps_.cnorm : caps_.civis);
    terminal_cursor_visible_ = visible;
  }
  MoveTo(top + std::min(model_.CursorRow(), rows), left + std::min(model_.CursorColumn(), cols));
  Send();
  shown_valid_ = true;
  shown_generation_ = model_.Generation();
}

void TerminalRenderer::DrawChangedCells(int row, int top, int left, int cols, bool row_known) {
  for (int col = 1; col <= cols; ++col) {
    const ScreenCell& cell = model_.At(row, col);
    ScreenCell& shown = shown_[(row - 1) * ScreenModel::kColumns + (col - 1)];
    if (row_known && LooksTheSame(shown, cell)) {
      shown = cell;
      continue;
    }
    shown = cell;
    if (top + row == LINES && left + col == COLS && caps_.last_cell_scrolls) continue;
    RewriteGapBefore(row, top, left, col);
    MoveTo(top + row, left + col);
    SetAttribute(cell.attr);
    AppendGlyph(cell.ch);
    // After the last column the terminal's cursor is best not guessed at.
    terminal_col_ = left + col < COLS ? left + col + 1 : -1;
  }
}

bool TerminalRenderer::LooksTheSame(const ScreenCell& shown, const ScreenCell& cell) const {
  return shown == cell || (shown.ch == ' ' && cell.ch == ' ' && BlanksLookAlike(shown.attr, cell.attr, depth_));
}

void TerminalRenderer::RewriteGapBefore(int row, int top, int left, int col) {
  if (terminal_row_ != top + row || terminal_col_ < 0) return;
  const int from = terminal_col_ - left;  // the model's column the terminal's cursor is at
  if (from >= col || col - from > kRewriteGap) return;
  for (int gap = from; gap < col; ++gap) {
    if (model_.At(row, gap).attr != terminal_attr_) return;
  }
  for (int gap = from; gap < col; ++gap) AppendGlyph(model_.At(row, gap).ch);
  terminal_col_ = left + col;
}

void TerminalRenderer::ScrollMovedRows(int top, int rows, int cols) {
  std::array<uint64_t, ScreenModel::kRows> was{};
  std::array<uint64_t, ScreenModel::kRows> now{};
  for (int row = 1; row <= rows; ++row) {
    // A row the terminal may not show as recorded matches nothing.
    was[row - 1] = shown_row_unknown_[row - 1] ? ~uint64_t{0} - row
                                               : RowKey(&shown_[(row - 1) * ScreenModel::kColumns], cols);
    now[row - 1] = RowKey(&model_.At(row, 1), cols);
  }
  std::optional<RowScroll> scroll = FindRowScroll(std::span(was).first(rows), std::span(now).first(rows));
  if (!scroll) return;
  // A line half written when the last frame left, just below the block, has
  // moved up with it: the block takes it in, so that only its rest is drawn.
  while (scroll->last + 1 < rows && was[scroll->last + 1] != now[scroll->last + 1] &&
         BetterStartThanBlank(scroll->last + 1 - scroll->shift + 1, scroll->last + 2, cols)) {
    ++scroll->last;
  }
  // A block down to the terminal's last cell would carry the cell that is never drawn there.
  if (top + scroll->last + 1 == LINES && caps_.last_cell_scrolls) return;
  // New lines come in the background set when they appear: the model's blank.
  if (terminal_attr_ < 0 || !BlanksLookAlike(static_cast<uint8_t>(terminal_attr_), ScreenModel::kDefaultAttribute, depth_)) {
    SetAttribute(ScreenModel::kDefaultAttribute);
  }
  if (!EmitScroll(top + scroll->first + 1, top + scroll->last + 1, scroll->shift)) return;
  const auto row_cells = [this](int index) { return shown_.begin() + index * ScreenModel::kColumns; };
  for (int row = scroll->first; row + scroll->shift <= scroll->last; ++row) {
    std::copy_n(row_cells(row + scroll->shift), ScreenModel::kColumns, row_cells(row));
    shown_row_unknown_[row] = shown_row_unknown_[row + scroll->shift];
  }
  for (int row = scroll->last - scroll->shift + 1; row <= scroll->last; ++row) {
    std::fill_n(row_cells(row), ScreenModel::kColumns, ScreenCell{' ', ScreenModel::kDefaultAttribute});
    // Without bce the terminal's own default colours fill them, which need not be the model's.
    shown_row_unknown_[row] = !caps_.erases_in_colour;
  }
}

bool TerminalRenderer::BetterStartThanBlank(int model_row, int shown_row, int cols) const {
  const ScreenCell blank{' ', ScreenModel::kDefaultAttribute};
  int same_as_shown = 0;
  int same_as_blank = 0;
  for (int col = 1; col <= cols; ++col) {
    const ScreenCell& cell = model_.At(model_row, col);
    same_as_shown += cell == shown_[(shown_row - 1) * ScreenModel::kColumns + (col - 1)] ? 1 : 0;
    same_as_blank += cell == blank ? 1 : 0;
  }
  return same_as_shown > same_as_blank;
}

bool TerminalRenderer::EmitScroll(int first, int last, int shift) {
  if (caps_.csr != nullptr && (caps_.ind != nullptr || caps_.indn != nullptr)) {
    Emit(tiparm(caps_.csr, first - 1, last - 1));
    terminal_row_ = terminal_col_ = -1;  // setting the region moves the cursor on many terminals
    MoveTo(last, 1);                     // a line feed at the region's foot scrolls it
    EmitRepeated(caps_.indn, caps_.ind, shift);
    Emit(tiparm(caps_.csr, 0, LINES - 1));
    terminal_row_ = terminal_col_ = -1;
    return true;
  }
  if ((caps_.dl != nullptr || caps_.dl1 != nullptr) && (caps_.il != nullptr || caps_.il1 != nullptr)) {
    // Rows below the block move up with the deletion and back down with the insertion.
    MoveTo(first, 1);
    EmitRepeated(caps_.dl, caps_.dl1, shift);
    terminal_col_ = -1;
    MoveTo(last - shift + 1, 1);
    EmitRepeated(caps_.il, caps_.il1, shift);
    terminal_col_ = -1;
    return true;
  }
  return false;
}

// A capability with a count when the terminal has it, else the single one repeated.
void TerminalRenderer::EmitRepeated(const char* with_count, const char* single, int count) {
  if (with_count != nullptr && (count > 1 || single == nullptr)) return Emit(tiparm(with_count, count));
  for (int i = 0; i < count; ++i) Emit(single);
}

void TerminalRenderer::Redraw() {
  if (!Active()) return;
  set_term(screen_);
  // curses repaints its own (blank) idea of the screen now rather than at
  // the next key read, then the next Refresh draws every cell again.
  clearok(curscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  shown_valid_ = false;
}

void TerminalRenderer::SetCentred(bool centred) {
  if (centred == centred_) return;
  centred_ = centred;
  Redraw();
}

void TerminalRenderer::Bell() {
  if (!Active()) return;
  set_term(screen_);
  beep();
}

int TerminalRenderer::ResizeDescriptor() const { return Active() && g_resize_installed ? g_resize_pipe[0] : -1; }

int TerminalRenderer::ReadInput(wint_t& value) {
  if (!Active()) return ERR;
  // Taken before the read, which reports the change itself; one that comes
  // after this leaves the descriptor ready for the next wait.
  TakeResizeWake();
  set_term(screen_);
  return wget_wch(stdscr, &value);
}

const char* TerminalRenderer::KeyName(wint_t key_code) {
  if (!Active()) return nullptr;
  set_term(screen_);
  return keyname(static_cast<int>(key_code));
}

// A terminal that nobody reads (a board's pseudo-terminal left unread) would
// hold curses' own last writes, which wait, for ever: curses then writes
// nowhere, and the modes found at the start are put back without waiting.
void TerminalRenderer::SilenceCurses() {
  const Descriptor nowhere(open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (nowhere.Valid()) dup2(nowhere.Get(), output_fd_);  // curses' own copy of the terminal
  if (g_restore.have_modes) tcsetattr(input_fd_, TCSANOW, &g_restore.modes);
}

void TerminalRenderer::Close() {
  if (!Active()) return;
  g_restore.armed = false;
  RemoveSignalHandlers();
  // curses does not know the colours and cursor the frames left behind.
  set_term(screen_);
  Emit(caps_.sgr0);
  Emit(caps_.cnorm);
  Send();
  if (!unsent_.empty() || !TakesBytes(frame_fd_.Get())) SilenceCurses();
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  out_.reset();
  in_.reset();
  frame_fd_.Reset();
  unsent_.clear();
  input_fd_ = output_fd_ = -1;
  g_open_renderer = nullptr;
}

}  // namespace ky
