// The console: raw mode of the host terminal, buffered output, key input with the PC
// keyboard translation in PC mode.
#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/display.h"
#include "platform/host_io.h"
#include "platform/keyboard.h"
#include "platform/system.h"

namespace platform {
namespace {

// Output is written out at the latest when this much is buffered.
constexpr size_t kOutputLimit = 8192;
constexpr int kReadChunk = 64;

struct ConsoleState {
  bool pc_mode = false;
  bool pc_mode_used = false;  // the host terminal has shown the emulated display
  std::string output;
  std::deque<uint8_t> input;  // terminal mode: bytes read but not taken
  PcKeyDecoder decoder;
  int64_t last_key_ms = 0;    // when the decoder got its last byte
  void (*window_handler)() = nullptr;
};
ConsoleState console;

constexpr int kLeaveLength = 48;

struct RawMode {
  bool active = false;
  bool hooks_installed = false;
  struct termios saved {};
  char leave[kLeaveLength];
  int leave_length = 0;
};
RawMode raw;

volatile sig_atomic_t window_changed = 0;
// Written by the window-change handler, so that a wait that begins just after a change (the
// flag already looked at) still ends at once.
int window_pipe[2] = {-1, -1};

// The terminal went away: the process ends through the one end path, like any other way out.
[[noreturn]] void end_of_input() { exit_process(0); }

void restore_at_exit() { console_restore(); }

void restore_and_die(int signal_number) {
  console_restore();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void note_window_change(int) {
  window_changed = 1;
  display_note_resize();
  if (window_pipe[1] >= 0) {
    const int saved = errno;
    (void)!write(window_pipe[1], "w", 1);
    errno = saved;
  }
}

void install_hooks() {
  raw.hooks_installed = true;
  atexit(restore_at_exit);
  for (int signal_number : {SIGHUP, SIGQUIT, SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGTERM}) {
    struct sigaction current {};
    sigaction(signal_number, nullptr, &current);
    if (current.sa_handler == SIG_DFL) signal(signal_number, restore_and_die);
  }
  if (pipe2(window_pipe, O_CLOEXEC | O_NONBLOCK) != 0) window_pipe[0] = window_pipe[1] = -1;
  struct sigaction winch {};
  winch.sa_handler = note_window_change;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, nullptr);
  display_resizes_signalled();
}

void repaint_after_window_change() {
  char drained[16];
  while (window_pipe[0] >= 0 && read(window_pipe[0], drained, sizeof drained) > 0) {
  }
  if (!window_changed) return;
  window_changed = 0;
  if (!console.pc_mode) {
    if (console.window_handler != nullptr) console.window_handler();
    return;
  }
  display_invalidate();
  display_refresh();
}

// Waits up to timeout_ms (-1: for ever) for standard input; true when it can be read (or
// reading it would report its failure). A window change is answered while waiting.
bool wait_for_host(int timeout_ms) {
  const int64_t deadline = monotonic_ms() + timeout_ms;
  for (;;) {
    repaint_after_window_change();
    const int wait = timeout_ms < 0 ? -1 : static_cast<int>(std::max<int64_t>(deadline - monotonic_ms(), 0));
    struct pollfd wait_for[2] = {{0, POLLIN, 0}, {window_pipe[0], POLLIN, 0}};
    int ready = poll(wait_for, 2, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && wait_for[0].revents == 0) continue;   // only the window changed
    return ready != 0;
  }
}

// Reads what the host has for standard input, waiting up to timeout_ms (-1: for ever).
// Gives the bytes read, 0 when the time ran out; ends the process at end of input.
int read_host(uint8_t* buffer, int timeout_ms) {
  for (;;) {
    if (!wait_for_host(timeout_ms)) return 0;
    ssize_t n = read(0, buffer, kReadChunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) end_of_input();
    return static_cast<int>(n);
  }
}

// Takes what the host has into the pending input, without waiting.
void gather_host_input() {
  uint8_t buffer[kReadChunk];
  int n = read_host(buffer, 0);
  if (n == 0) return;
  if (console.pc_mode) {
    for (int i = 0; i < n; ++i) console.decoder.feed(buffer[i]);
    console.last_key_ms = monotonic_ms();
  } else {
    console.input.insert(console.input.end(), buffer, buffer + n);
  }
}

// Resolves a sequence that began and has waited for the escape delay.
void expire_if_due() {
  if (console.decoder.partial() && monotonic_ms() - console.last_key_ms >= escape_delay_ms())
    console.decoder.expire();
}

int read_pc_byte() {
  uint8_t buffer[kReadChunk];
  while (!console.decoder.has_output()) {
    int timeout = -1;
    if (console.decoder.partial()) {
      int64_t left = escape_delay_ms() - (monotonic_ms() - console.last_key_ms);
      if (left <= 0) {
        console.decoder.expire();
        continue;
      }
      timeout = static_cast<int>(left);
    }
    int n = read_host(buffer, timeout);
    if (n == 0) {
      console.decoder.expire();
      continue;
    }
    for (int i = 0; i < n; ++i) console.decoder.feed(buffer[i]);
    console.last_key_ms = monotonic_ms();
  }
  return console.decoder.take();
}

int read_terminal_byte() {
  if (console.input.empty()) {
    uint8_t buffer[kReadChunk];
    int n = read_host(buffer, -1);
    console.input.insert(console.input.end(), buffer, buffer + n);
  }
  uint8_t byte = console.input.front();
  console.input.pop_front();
  return byte;
}

}  // namespace

void console_raw_enter() {
  if (raw.active || !isatty(0)) return;
  if (tcgetattr(0, &raw.saved) != 0) return;
  struct termios settings = raw.saved;
  settings.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
  settings.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  settings.c_oflag &= ~OPOST;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (!raw.hooks_installed) install_hooks();
  if (tcsetattr(0, TCSADRAIN, &settings) == 0) raw.active = true;
}

void console_restore() {
  if (!raw.active) return;
  raw.active = false;
  if (console.pc_mode_used) {
    static const char kPlain[] = "\x1b[0m\x1b[?25h";
    write_fully(1, kPlain, sizeof kPlain - 1);
  }
  if (!console.pc_mode && raw.leave_length > 0) write_fully(1, raw.leave, raw.leave_length);
  tcsetattr(0, TCSADRAIN, &raw.saved);
}

void console_set_leave_sequence(const char* bytes, int length) {
  raw.leave_length = std::clamp(length, 0, kLeaveLength);
  std::memcpy(raw.leave, bytes, raw.leave_length);
}

bool console_raw_active() { return raw.active; }

void console_write_byte(uint8_t byte) {
  if (console.pc_mode) {
    bios_teletype(byte);
    return;
  }
  console.output += static_cast<char>(byte);
  if (console.output.size() >= kOutputLimit) console_flush();
}

void console_write(const char* bytes, int length) {
  for (int i = 0; i < length; ++i) console_write_byte(static_cast<uint8_t>(bytes[i]));
}

void console_flush() {
  if (!console.output.empty()) {
    write_fully(1, console.output.data(), console.output.size());
    console.output.clear();
  }
  if (console.pc_mode) display_refresh();
}

int console_read_byte() {
  console_flush();
  return console.pc_mode ? read_pc_byte() : read_terminal_byte();
}

int console_read_byte_within(int timeout_ms) {
  console_flush();
  const int64_t deadline = monotonic_ms() + timeout_ms;
  for (;;) {
    if (console_key_available()) return console_read_byte();
    int64_t left = deadline - monotonic_ms();
    if (left <= 0) return -1;
    // A sequence the decoder holds is resolved when the escape delay has passed.
    if (console.pc_mode && console.decoder.partial())
      left = std::clamp<int64_t>(escape_delay_ms() - (monotonic_ms() - console.last_key_ms), 1, left);
    wait_for_host(static_cast<int>(left));
  }
}

bool console_key_available() {
  if (console.pc_mode) {
    if (console.decoder.has_output()) return true;
    gather_host_input();
    expire_if_due();
    return console.decoder.has_output();
  }
  if (!console.input.empty()) return true;
  gather_host_input();
  return !console.input.empty();
}

void console_on_window_change(void (*handler)()) { console.window_handler = handler; }

bool console_host_size(int* rows, int* columns) {
  struct winsize size {};
  if (ioctl(1, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  *rows = size.ws_row;
  *columns = size.ws_col;
  return true;
}

void console_set_pc_mode(bool on) {
  if (on == console.pc_mode) return;
  console_flush();
  if (on) {
    for (uint8_t byte : console.input) console.decoder.feed(byte);
    console.input.clear();
    console.last_key_ms = monotonic_ms();
    console.pc_mode_used = true;
    display_invalidate();
  } else {
    console.decoder.expire();
    while (console.decoder.has_output()) console.input.push_back(console.decoder.take());
  }
  console.pc_mode = on;
}

bool console_pc_mode() { return console.pc_mode; }

void reset_console_for_tests() {
  console.pc_mode = false;
  console.output.clear();
  console.input.clear();
  console.decoder.reset();
  console.window_handler = nullptr;
  raw.leave_length = 0;
}

}  // namespace platform
