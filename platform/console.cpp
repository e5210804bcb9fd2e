// The console: raw mode of the host terminal, buffered output, key input with the PC
// keyboard translation in PC mode.
#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/host_io.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "platform/system.h"

namespace platform {
namespace {

// Output is written out at the latest when this much is buffered.
constexpr size_t kOutputLimit = 8192;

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
  bool handover_looked_at = false;
  struct termios saved {};
  char leave[kLeaveLength];
  int leave_length = 0;
};
RawMode raw;

// The terminal handed on across an exec: the process id (an exec keeps it), the terminal
// (its device number), the settings from before raw mode, the leave sequence, and 1 when
// the PC display was shown, as "pid:device:settings:leave:shown" with the settings and the
// leave sequence in hexadecimal.
constexpr char kHandoverVariable[] = "QPAY_CONSOLE";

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
// reading it would report its failure). A window change is answered while waiting, and a
// fatal signal ends the process here (a safe point, signals.h).
bool wait_for_host(int timeout_ms) {
  const int64_t deadline = monotonic_ms() + timeout_ms;
  for (;;) {
    end_if_signalled();
    repaint_after_window_change();
    const int wait = timeout_ms < 0 ? -1 : static_cast<int>(std::max<int64_t>(deadline - monotonic_ms(), 0));
    struct pollfd wait_for[3] = {{0, POLLIN, 0}, {window_pipe[0], POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
    int ready = poll(wait_for, 3, wait);
    // A signal that came with the input (a kill, then the end of input) is answered first.
    end_if_signalled();
    if (ready < 0 && errno == EINTR) continue;
    // Only the window changed or a signal was noted: the top of the loop answers both.
    if (ready > 0 && wait_for[0].revents == 0) continue;
    return ready != 0;
  }
}

// Reads one byte of standard input, waiting up to timeout_ms (-1: for ever); -1 when the
// time ran out. Ends the process at end of input. Bytes are taken one at a time, no further
// than the key being read, so that what the operator typed ahead stays with the terminal,
// where the next program finds it after an exec.
int read_host(int timeout_ms) {
  for (;;) {
    if (!wait_for_host(timeout_ms)) return -1;
    uint8_t byte;
    ssize_t n = read(0, &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) end_of_input();
    return byte;
  }
}

void feed_decoder(int byte) {
  console.decoder.feed(static_cast<uint8_t>(byte));
  console.last_key_ms = monotonic_ms();
}

// Takes what the host has into the pending input, without waiting: a key's bytes, or none.
void gather_host_input() {
  if (console.pc_mode) {
    while (!console.decoder.has_output()) {
      const int byte = read_host(0);
      if (byte < 0) return;
      feed_decoder(byte);
    }
  } else if (console.input.empty()) {
    const int byte = read_host(0);
    if (byte >= 0) console.input.push_back(static_cast<uint8_t>(byte));
  }
}

// Resolves a sequence that began and has waited for the escape delay.
void expire_if_due() {
  if (console.decoder.partial() && monotonic_ms() - console.last_key_ms >= escape_delay_ms())
    console.decoder.expire();
}

int read_pc_byte() {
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
    const int byte = read_host(timeout);
    if (byte < 0) {
      console.decoder.expire();
      continue;
    }
    feed_decoder(byte);
  }
  return console.decoder.take();
}

int read_terminal_byte() {
  if (console.input.empty()) console.input.push_back(static_cast<uint8_t>(read_host(-1)));
  uint8_t byte = console.input.front();
  console.input.pop_front();
  return byte;
}

struct termios raw_settings(const struct termios& saved) {
  struct termios settings = saved;
  settings.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
  settings.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  settings.c_oflag &= ~OPOST;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

// The device number of the terminal on standard input, 0 when it is none.
unsigned long terminal_device() {
  struct stat st {};
  return isatty(0) && fstat(0, &st) == 0 ? static_cast<unsigned long>(st.st_rdev) : 0;
}

std::string hex(const void* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = static_cast<const uint8_t*>(bytes)[i];
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The bytes of a text of hexadecimal digits; false unless it is exactly `length` of them.
bool unhex(const std::string& text, void* bytes, size_t length) {
  if (text.size() != 2 * length) return false;
  for (size_t i = 0; i < length; ++i) {
    const std::string pair = text.substr(2 * i, 2);
    if (pair.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    static_cast<uint8_t*>(bytes)[i] = static_cast<uint8_t>(std::stoul(pair, nullptr, 16));
  }
  return true;
}

// After the PC display: normal colours and a visible cursor.
void leave_pc_display() {
  static const char kPlain[] = "\x1b[0m\x1b[?25h";
  if (console.pc_mode_used) write_fully(1, kPlain, sizeof kPlain - 1);
}

// Takes the terminal over from the program this process was before its exec, once, when
// that program handed it on (console_hand_over): it is in raw mode already, and is given
// back as that program would have given it back.
void take_handed_over_terminal() {
  if (raw.handover_looked_at) return;
  raw.handover_looked_at = true;
  const char* value = getenv(kHandoverVariable);
  if (value == nullptr) return;
  const std::string text = value;
  std::vector<std::string> fields;
  for (size_t start = 0;;) {
    const size_t end = text.find(':', start);
    fields.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  unsetenv(kHandoverVariable);
  struct termios saved {};
  char leave[kLeaveLength];
  const size_t leave_length = fields[3].size() / 2;
  const bool ours = fields.size() == 5 && fields[0] == std::to_string(getpid()) &&
                    terminal_device() != 0 && fields[1] == std::to_string(terminal_device()) &&
                    unhex(fields[2], &saved, sizeof saved) && leave_length <= sizeof leave &&
                    unhex(fields[3], leave, leave_length) && (fields[4] == "0" || fields[4] == "1");
  if (!ours) return;
  raw.saved = saved;
  std::memcpy(raw.leave, leave, leave_length);
  raw.leave_length = static_cast<int>(leave_length);
  console.pc_mode_used = fields[4] == "1";
  if (!raw.hooks_installed) install_hooks();
  const struct termios settings = raw_settings(raw.saved);
  if (tcsetattr(0, TCSADRAIN, &settings) == 0) raw.active = true;
}

}  // namespace

void console_raw_enter() {
  take_handed_over_terminal();
  if (raw.active || !isatty(0)) return;
  if (tcgetattr(0, &raw.saved) != 0) return;
  const struct termios settings = raw_settings(raw.saved);
  if (!raw.hooks_installed) install_hooks();
  if (tcsetattr(0, TCSADRAIN, &settings) == 0) raw.active = true;
}

void console_hand_over() {
  take_handed_over_terminal();
  console_flush();
  if (!raw.active) return;
  leave_pc_display();
  const std::string value = std::to_string(getpid()) + ":" + std::to_string(terminal_device()) +
                            ":" + hex(&raw.saved, sizeof raw.saved) + ":" +
                            hex(raw.leave, static_cast<size_t>(raw.leave_length)) + ":" +
                            (console.pc_mode_used ? "1" : "0");
  setenv(kHandoverVariable, value.c_str(), 1);
}

void console_take_back() { unsetenv(kHandoverVariable); }

void console_restore() {
  if (!raw.active) return;
  raw.active = false;
  leave_pc_display();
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
  console.pc_mode_used = false;
  raw.active = false;
  raw.handover_looked_at = false;
  raw.leave_length = 0;
}

}  // namespace platform
