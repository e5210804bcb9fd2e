// The end-to-end harness: a pseudo-terminal, a child process and a libvterm screen.
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace e2e {
namespace {

// Runs a program on a pseudo-terminal and keeps two views of its output, the raw bytes and an
// emulated screen. pump() is the one reader: it moves bytes from master_ into raw_ and through
// feed(), which parts printer text from screen text. The waiting functions pump between looks, so
// the getters show what had arrived by the last pump. Input goes through send(), which pumps as
// well when the program's input is full. master_ at -1 means the terminal is gone; exited_ is set
// once the child is reaped, after which pid_ is neither signalled nor waited for again.
constexpr char kPrintOn[] = "\x1b[5i";
constexpr char kPrintOff[] = "\x1b[4i";
// Both marks must have this length: feed() erases as many bytes for either, and partial_mark()
// holds back at most one fewer.
constexpr size_t kMarkLength = 4;

// Never negative, because poll() takes a negative timeout as "wait for ever". Less than a
// millisecond left counts as 0.
int remaining_ms(Terminal::Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Terminal::Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

Terminal::Clock::time_point deadline_after(int ms) {
  return Terminal::Clock::now() + std::chrono::milliseconds(ms);
}

// The ranges give one to four bytes. U+2500, for example, takes the third branch: 0xE0|2,
// 0x80|0x14, 0x80|0 make E2 94 80.
void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Palette index of a colour, -1 for the default; 24-bit colours are matched to the xterm
// 16-colour palette when they are one of its entries, else given as -2.
int colour_index(const VTermScreen* screen, VTermColor colour, bool foreground) {
  // Tested first because libvterm marks a default colour with a flag on top of an ordinary indexed
  // or RGB value, which would otherwise be reported as if the program had chosen it.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  // The probe is converted through the screen's own palette, so the match follows the colours the
  // emulator holds. If two entries are equal the lower index wins.
  for (int i = 0; i < 16; ++i) {
    VTermColor probe;
    vterm_color_indexed(&probe, static_cast<uint8_t>(i));
    vterm_screen_convert_color_to_rgb(screen, &probe);
    if (probe.rgb.red == colour.rgb.red && probe.rgb.green == colour.rgb.green &&
        probe.rgb.blue == colour.rgb.blue)
      return i;
  }
  return -2;
}

// Length of the longest tail of `data` that begins `mark` (a sequence split over two reads).
size_t partial_mark(const std::string& data, const char* mark) {
  // Tries the longest tail first and stops at three bytes, since feed() has already looked for a
  // whole mark. Data ending in ESC [ 5 gives 3 against the print-on mark; empty data gives 0.
  for (size_t n = std::min(data.size(), kMarkLength - 1); n > 0; --n)
    if (data.compare(data.size() - n, n, mark, n) == 0) return n;
  return 0;
}

// key() must send CtrlC and CtrlZ itself: here they would fall to the default and count as
// function keys 18 and 19. The default needs F1 to F10 to stay consecutive in Key, so that F3
// gives 3.
VTermKey vterm_key(Key key) {
  switch (key) {
    case Key::Return: return VTERM_KEY_ENTER;
    case Key::Tab: return VTERM_KEY_TAB;
    case Key::Esc: return VTERM_KEY_ESCAPE;
    case Key::Up: return VTERM_KEY_UP;
    case Key::Down: return VTERM_KEY_DOWN;
    case Key::Left: return VTERM_KEY_LEFT;
    case Key::Right: return VTERM_KEY_RIGHT;
    case Key::Ins: return VTERM_KEY_INS;
    case Key::Del: return VTERM_KEY_DEL;
    case Key::Home: return VTERM_KEY_HOME;
    case Key::End: return VTERM_KEY_END;
    case Key::PgUp: return VTERM_KEY_PAGEUP;
    case Key::PgDn: return VTERM_KEY_PAGEDOWN;
    case Key::Backspace: return VTERM_KEY_BACKSPACE;
    default:
      return static_cast<VTermKey>(VTERM_KEY_FUNCTION(static_cast<int>(key) - static_cast<int>(Key::F1) + 1));
  }
}

struct NamedKey {
  const char* name;
  Key key;
};
// The names press() accepts, compared exactly, case included. A new Key cannot be written in
// braces until it is listed here.
constexpr NamedKey kKeyNames[] = {
    {"Return", Key::Return}, {"Tab", Key::Tab},     {"Esc", Key::Esc},     {"Up", Key::Up},
    {"Down", Key::Down},     {"Left", Key::Left},   {"Right", Key::Right}, {"F1", Key::F1},
    {"F2", Key::F2},         {"F3", Key::F3},       {"F4", Key::F4},       {"F5", Key::F5},
    {"F6", Key::F6},         {"F7", Key::F7},       {"F8", Key::F8},       {"F9", Key::F9},
    {"F10", Key::F10},       {"Ins", Key::Ins},     {"Del", Key::Del},     {"Home", Key::Home},
    {"End", Key::End},       {"PgUp", Key::PgUp},   {"PgDn", Key::PgDn},
    {"Backspace", Key::Backspace}, {"CtrlC", Key::CtrlC}, {"CtrlZ", Key::CtrlZ},
};

}  // namespace

std::string bin(const std::string& name) {
  // An empty QPAY_BIN counts as unset; the folder of the running test executable is used then.
  if (const char* dir = std::getenv("QPAY_BIN"); dir && *dir) return std::string(dir) + "/" + name;
  char self[4096];
  // readlink() writes no terminating zero, so the string is built from the length it returns. If
  // it fails, "./x" makes the result "./" plus the name.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./x");
  return path.substr(0, path.rfind('/')) + "/" + name;
}

Terminal::Terminal(const std::string& program, const Env& env, const std::string& dir,
                   const Options& options)
    : rows_(options.rows), cols_(options.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
  // What the emulator emits, keys and answers to the program's queries alike, goes to the program
  // through send(). The callback holds the address of this object, which must therefore not move.
  vterm_output_set_callback(vt_, &Terminal::output_callback, this);

  Env full;
  // Later steps override earlier ones: the inherited variables, then the three fixed ones, then
  // the caller's.
  if (options.inherit_environment)
    for (char** e = environ; *e; ++e) {
      const char* eq = std::strchr(*e, '=');
      if (eq) full[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
  full["TERM"] = "xterm";
  full["PATH"] = "/usr/bin:/bin";
  full["LANG"] = "C.UTF-8";
  for (const auto& [name, value] : env) {
    if (value.empty()) full.erase(name);
    else full[name] = value;
  }
  // Everything is prepared before the fork, leaving the child only chdir and execve. The strings
  // are all in place before pointers to them are taken, because a growing vector would move them.
  std::vector<std::string> env_text;
  for (const auto& [name, value] : full) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_text{program};
  arg_text.insert(arg_text.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& a : arg_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  // The size is passed here so that the program finds it right from its first look at the
  // terminal.
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    // _exit() keeps the child from running the test program's exit handlers and flushing its
    // copied buffers. A failed chdir shows up as exit status 126, a failed execve as 127.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    // No search of PATH takes place: `program` must be a path, and a relative one is resolved from
    // `dir`.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid_ < 0) {
    ADD_FAILURE() << "forkpty failed: " << std::strerror(errno);
    master_ = -1;
    return;
  }
  // Non-blocking, so that pump() can read until nothing is left and send() notices a full input
  // instead of hanging.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // The programs of terminals started later must not keep this one's terminal open.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

Terminal::~Terminal() {
  if (running()) {
    // The program gets 100 rounds of 10 ms, about a second, to end by itself before SIGKILL.
    // Reaping it in either case leaves no zombie behind.
    kill(pid_, SIGHUP);
    for (int i = 0; i < 100 && !exited_; ++i) {
      reap(false);
      if (!exited_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!exited_) {
      kill(pid_, SIGKILL);
      reap(true);
    }
  }
  if (master_ >= 0) close(master_);
  if (vt_) vterm_free(vt_);
}

void Terminal::output_callback(const char* bytes, size_t length, void* user) {
  static_cast<Terminal*>(user)->send(std::string(bytes, length));
}

// Repeats after partial writes until all bytes are gone. One deadline covers the whole call, and
// running past it fails the test. With the terminal gone, even if pump() finds that out midway,
// the rest is dropped without a failure.
void Terminal::send(const std::string& bytes) {
  size_t done = 0;
  auto deadline = deadline_after(kDefaultTimeoutMs);
  while (master_ >= 0 && done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && remaining_ms(deadline) > 0) {
      pump(5);   // the program may be waiting for us to read its output
    } else {
      ADD_FAILURE() << "cannot write to the program: " << std::strerror(errno);
      return;
    }
  }
}

void Terminal::type(const std::string& text) { send(text); }

// A '{' opens a name wherever it stands, so it cannot be typed as itself; a '}' outside a name
// can. True says the names were good, not that the program has read the keys.
bool Terminal::press(const std::string& keys) {
  for (size_t at = 0; at < keys.size(); ++at) {
    if (keys[at] != '{') {
      type(std::string(1, keys[at]));
      continue;
    }
    const size_t end = keys.find('}', at);
    if (end == std::string::npos) return false;
    const std::string name = keys.substr(at + 1, end - at - 1);
    const NamedKey* named = nullptr;
    for (const NamedKey& k : kKeyNames)
      if (name == k.name) named = &k;
    if (named == nullptr) return false;
    key(named->key);
    at = end;
  }
  return true;
}

// Closing the master side makes the kernel hang up the terminal, and output not yet read is lost.
// The -1 keeps the destructor from closing the descriptor again and tells the waiting functions to
// stop reading; a second call does nothing.
void Terminal::hang_up() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

// rows_ and cols_ must change together with the emulator, as cell() checks its arguments against
// them. After hang_up() the ioctl fails and is reported as a test failure.
void Terminal::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) ADD_FAILURE() << "cannot resize: " << std::strerror(errno);
}

// The emulator picks the byte form from modes it learned from pumped output, so wait for the
// program's screen before sending a cursor key.
void Terminal::key(Key key, int times) {
  for (int i = 0; i < times; ++i) {
    if (key == Key::CtrlC) send("\x03");
    else if (key == Key::CtrlZ) send("\x1a");
    else vterm_keyboard_key(vt_, vterm_key(key), VTERM_MOD_NONE);
  }
}

// Sets exited_ and status_ once. Without `block` a running child makes waitpid() return 0 and
// nothing changes. Exit 3 is kept as 3, death by signal 9 as 128 + 9 = 137.
void Terminal::reap(bool block) {
  if (pid_ <= 0 || exited_) return;
  int status = 0;
  pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (r != pid_) return;
  exited_ = true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits up to timeout_ms for the first bytes, then reads on without waiting until the terminal is
// empty.
bool Terminal::pump(int timeout_ms) {
  if (master_ < 0) return false;
  struct pollfd p {master_, POLLIN, 0};
  // A closed slave side also makes poll() return above 0, so the end of output is found by the
  // read below. When nothing came, the child is checked here, since it may have ended while
  // another process holds the terminal open.
  if (poll(&p, 1, timeout_ms) <= 0) {
    reap(false);
    return false;
  }
  bool got = false;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      raw_.append(buffer, static_cast<size_t>(n));
      feed(buffer, static_cast<size_t>(n));
      got = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    // End of output: every holder of the slave side is gone.
    reap(true);
    close(master_);
    master_ = -1;
    break;
  }
  return got;
}

// Looks for one mark at a time, on or off, according to printing_. Reads of "A ESC[5", "iPRINTED
// ESC[" and "4iB", without the blanks, send A to the screen and hold ESC[5 back, then print
// PRINTED and hold ESC[ back, then send B to the screen.
void Terminal::feed(const char* bytes, size_t length) {
  std::string data = pending_ + std::string(bytes, length);
  pending_.clear();
  while (!data.empty()) {
    const char* mark = printing_ ? kPrintOff : kPrintOn;
    size_t at = data.find(mark);
    std::string before;
    if (at != std::string::npos) {
      before = data.substr(0, at);
      data.erase(0, at + kMarkLength);
    } else {
      // The tail may be the start of a mark whose rest comes with the next read, so it goes to
      // neither side yet.
      size_t keep = partial_mark(data, mark);
      pending_ = data.substr(data.size() - keep);
      before = data.substr(0, data.size() - keep);
      data.clear();
    }
    if (printing_) printed_ += before;
    else if (!before.empty()) vterm_input_write(vt_, before.data(), before.size());
    if (at != std::string::npos) printing_ = !printing_;
  }
}

bool Terminal::wait_until(const std::function<bool()>& condition, int timeout_ms) {
  auto deadline = deadline_after(timeout_ms);
  for (;;) {
    // Looked at before the deadline, so a timeout of 0 still gives one look, and output from the
    // last pump is still judged.
    if (condition()) return true;
    if (remaining_ms(deadline) == 0) return false;
    if (master_ < 0) return condition();
    // Short slices let a condition that does not depend on output be tested again even while the
    // program is silent.
    pump(std::min(remaining_ms(deadline), 20));
  }
}

bool Terminal::wait_for(const std::string& text, int timeout_ms) {
  return wait_until([&] { return contains(text); }, timeout_ms);
}

bool Terminal::wait_for_row(int r, const std::string& text, int timeout_ms) {
  return wait_until([&] { return row(r).find(text) != std::string::npos; }, timeout_ms);
}

// True at once when the text has not been drawn yet, so wait for it to appear first.
bool Terminal::wait_gone(const std::string& text, int timeout_ms) {
  return wait_until([&] { return !contains(text); }, timeout_ms);
}

// Each output starts the quiet time anew: with 150 ms, output at 100 ms puts the earliest success
// at 250 ms. A closed terminal counts as settled; output that keeps coming until the deadline
// gives false.
bool Terminal::settle(int quiet_ms, int timeout_ms) {
  auto deadline = deadline_after(timeout_ms);
  auto quiet_until = deadline_after(quiet_ms);
  while (remaining_ms(deadline) > 0) {
    if (master_ < 0) return true;
    if (pump(std::min(remaining_ms(quiet_until), remaining_ms(deadline)))) {
      quiet_until = deadline_after(quiet_ms);
    } else if (remaining_ms(quiet_until) == 0) {
      return true;
    }
  }
  return false;
}

bool Terminal::wait_entering(int row, int col, int timeout_ms) {
  auto entering = [&] {
    const Cell c = cell(row, col);
    return cursor_row() == row && cursor_col() == col && ((c.bg == 7 && c.fg == 0) || c.underline);
  };
  const auto deadline = deadline_after(timeout_ms);
  while (remaining_ms(deadline) > 0) {
    // Seen, then quiet for 40 ms, then still there: the second look rejects a cursor that was just
    // passing while the program painted.
    if (wait_until(entering, 50) && settle(40, 500) && entering()) return true;
  }
  return false;
}

int Terminal::wait_exit(int timeout_ms) {
  auto deadline = deadline_after(timeout_ms);
  for (;;) {
    reap(false);
    if (exited_ || pid_ <= 0) break;
    if (remaining_ms(deadline) == 0) return -1;
    // Output must be read while waiting, or a program blocked on a full terminal would never reach
    // its exit.
    if (master_ >= 0) pump(std::min(remaining_ms(deadline), 20));
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The child may leave output behind, so this drains it before the caller looks at the screen. It
  // stops at the first empty read, even if another process still holds the terminal.
  while (master_ >= 0 && pump(0)) {
  }
  return status_;
}

// A position outside the screen gives a blank with default attributes, not a failure.
Cell Terminal::cell(int r, int c) const {
  Cell out;
  VTermScreenCell raw{};
  if (r < 0 || r >= rows_ || c < 0 || c >= cols_ ||
      !vterm_screen_get_cell(screen_, VTermPos{r, c}, &raw)) {
    out.text = " ";
    return out;
  }
  // libvterm marks the right half of a double-width character with 0xFFFFFFFF. Its text stays
  // empty, so the character appears once in a row's text.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] && raw.chars[i] != 0xFFFFFFFFu; ++i)
    append_utf8(out.text, raw.chars[i]);
  if (raw.chars[0] == 0) out.text = " ";
  out.fg = colour_index(screen_, raw.fg, true);
  out.bg = colour_index(screen_, raw.bg, false);
  out.bold = raw.attrs.bold;
  out.reverse = raw.attrs.reverse;
  out.underline = raw.attrs.underline != 0;
  return out;
}

// Stops at the right edge. Bytes and columns differ after a non-ASCII character: in "    RED ─x"
// the x is in column 9 but at byte 11.
std::string Terminal::text(int r, int c, int length) const {
  std::string out;
  for (int i = c; i < c + length && i < cols_; ++i) out += cell(r, i).text;
  return out;
}

std::string Terminal::row(int r) const { return text(r, 0, cols_); }

std::string Terminal::row_trimmed(int r) const {
  std::string s = row(r);
  // On a blank row the search gives npos, and npos + 1 is 0, so the whole string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string Terminal::screen_text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) out += row(r) + (r + 1 < rows_ ? "\n" : "");
  return out;
}

// Rows are searched one by one, so text that wraps onto the next row is not found.
bool Terminal::contains(const std::string& text) const {
  for (int r = 0; r < rows_; ++r)
    if (row(r).find(text) != std::string::npos) return true;
  return false;
}

int Terminal::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int Terminal::cursor_col() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

std::string Terminal::dump() const {
  std::string out = "screen " + std::to_string(cols_) + "x" + std::to_string(rows_) +
                    ", cursor (" + std::to_string(cursor_row()) + "," +
                    std::to_string(cursor_col()) + ")";
  out += exited_ ? ", exited with " + std::to_string(status_) : ", running";
  out += ", " + std::to_string(raw_.size()) + " bytes received\n";
  char label[16];
  for (int r = 0; r < rows_; ++r) {
    std::snprintf(label, sizeof label, "%2d|", r);
    out += label + row(r) + "|\n";
  }
  auto describe = [](const Cell& c) {
    std::string d = "fg=" + std::to_string(c.fg) + " bg=" + std::to_string(c.bg);
    if (c.bold) d += " bold";
    if (c.reverse) d += " reverse";
    if (c.underline) d += " underline";
    return d;
  };
  out += "attributes (rows with anything but the default):\n";
  for (int r = 0; r < rows_; ++r) {
    std::string line;
    bool any = false;
    int start = 0;
    std::string current = describe(cell(r, 0));
    // Runs one column past the edge, where the empty `next` differs from any description and so
    // closes the last run. A red-on-blue word in columns 4 to 6 gives three runs: 0-3, 4-6 and
    // 7-79.
    for (int c = 1; c <= cols_; ++c) {
      std::string next = c < cols_ ? describe(cell(r, c)) : std::string();
      if (next == current) continue;
      // This text must match what describe() gives for a plain cell, or every row would be listed.
      if (current != "fg=-1 bg=-1") any = true;
      line += " " + std::to_string(start) + "-" + std::to_string(c - 1) + ":" + current;
      start = c;
      current = next;
    }
    if (any) {
      std::snprintf(label, sizeof label, "%2d", r);
      out += label + line + "\n";
    }
  }
  if (!printed_.empty()) out += "printed: " + printed_ + "\n";
  return out;
}

}  // namespace e2e
