// End-to-end harness: runs a real executable under a pseudo-terminal, types keys as an xterm
// sends them, and reads the screen back through libvterm (text, cursor, colours of each cell).
// Printer-controller output (CSI 5 i ... CSI 4 i) is split off before the emulator sees it.
//
//   Terminal t(bin("QPAY0002"), {{"AUSER", dir + "/"}}, dir);
//   ASSERT_SCREEN(t, t.wait_for("Select-"));
//   t.type("D");
//   t.key(Key::Return);
//   EXPECT_SCREEN(t, t.row(22).find("ARE YOU SURE") != std::string::npos);
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

// Keys by name, sent in the form an xterm sends them (cursor keys follow the keypad mode the
// program set).
enum class Key {
  Return, Tab, Esc, Up, Down, Left, Right, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  Ins, Del, Home, End, PgUp, PgDn, Backspace, CtrlC, CtrlZ,
};

// A file of the build's bin folder ($QPAY_BIN, which CTest sets).
std::string bin(const std::string& name);

using Env = std::map<std::string, std::string>;

struct Options {
  std::vector<std::string> args;   // arguments after the program name
  int rows = 25;
  int cols = 80;
  // Base environment of the child besides Env: TERM=xterm, PATH=/usr/bin:/bin, LANG=C.UTF-8.
  // Env entries override these; an entry with an empty value removes the variable.
  bool inherit_environment = false;
};

// Where the cursor stands in a field: its screen row and column.
struct Pos {
  int row, col;
};

// One cell as the emulator holds it. Colours are palette indexes 0..255, -1 the default.
struct Cell {
  std::string text;   // UTF-8, " " for an empty cell
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool underline = false;
  // Bright foreground: bold, or a palette index 8..15.
  bool bright() const { return bold || (fg >= 8 && fg <= 15); }
  // The foreground as 0..7 with brightness taken apart (-1 default).
  int base_fg() const { return fg >= 8 && fg <= 15 ? fg - 8 : fg; }
};

class Terminal {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kDefaultTimeoutMs = 10000;

  // Starts `program` in `dir` (the current directory when empty). Fails the test (and leaves
  // running() false) when the pseudo-terminal or the process cannot be made.
  Terminal(const std::string& program, const Env& env = {}, const std::string& dir = {},
           const Options& options = {});
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Input.
  void type(const std::string& text);            // plain bytes, as typed
  void key(Key key, int times = 1);
  void send(const std::string& bytes);           // raw bytes unchanged
  // Types `keys`: the names of Key in braces ("{Return}", "{F1}", "{CtrlZ}"), any other
  // character as typed. Gives false, having typed what came before, at a name that is none.
  bool press(const std::string& keys);
  // The terminal's window changes size, as when the operator drags its edge: the program
  // gets SIGWINCH.
  void resize(int rows, int cols);
  // The terminal goes away, as when its window is closed: the program gets SIGHUP and its
  // input ends. Nothing more can be typed or read back after it.
  void hang_up();

  // Waiting, always bounded; each gives true when the condition held in time.
  bool wait_for(const std::string& text, int timeout_ms = kDefaultTimeoutMs);
  bool wait_for_row(int row, const std::string& text, int timeout_ms = kDefaultTimeoutMs);
  bool wait_gone(const std::string& text, int timeout_ms = kDefaultTimeoutMs);
  bool wait_until(const std::function<bool()>& condition, int timeout_ms = kDefaultTimeoutMs);
  // No output for quiet_ms (the screen settled).
  bool settle(int quiet_ms = 150, int timeout_ms = kDefaultTimeoutMs);
  // True once the field at (row, col) is being entered: the cursor stands in it, it shows
  // the field attribute (black on grey on the PC console, underlined on a terminal), and the
  // program has stopped writing. The cursor alone passes field positions while it paints.
  bool wait_entering(int row, int col, int timeout_ms = 5000);
  // Exit status (0..255; 128 + n for a signal n), or -1 when still running after the timeout.
  int wait_exit(int timeout_ms = kDefaultTimeoutMs);

  // Reading back (what has arrived so far; call a wait first).
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  std::string row(int r) const;                  // the row's text, trailing blanks kept
  std::string row_trimmed(int r) const;          // without trailing blanks
  std::string text(int r, int c, int length) const;
  std::string screen_text() const;               // all rows joined by '\n'
  bool contains(const std::string& text) const;
  Cell cell(int r, int c) const;
  int cursor_row() const;
  int cursor_col() const;
  // Bytes received from the program (printer output included), and their count.
  const std::string& raw() const { return raw_; }
  size_t bytes_received() const { return raw_.size(); }
  // What went to the printer controller (between CSI 5 i and CSI 4 i).
  const std::string& printed() const { return printed_; }
  bool running() const { return pid_ > 0 && !exited_; }
  pid_t pid() const { return pid_; }

  // The whole screen with the cursor and the attribute runs of every row that has any.
  std::string dump() const;

 private:
  bool pump(int timeout_ms);                     // reads what is there; true when bytes came
  void feed(const char* bytes, size_t length);
  void reap(bool block);
  static void output_callback(const char* bytes, size_t length, void* user);

  ::VTerm* vt_ = nullptr;
  ::VTermScreen* screen_ = nullptr;
  int rows_, cols_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  bool printing_ = false;
  std::string pending_;                          // a possible start of a controller sequence
  std::string raw_;
  std::string printed_;
};

}  // namespace e2e

// Assertions that print the whole screen when they fail.
#define EXPECT_SCREEN(t, condition) EXPECT_TRUE(condition) << (t).dump()
#define ASSERT_SCREEN(t, condition) ASSERT_TRUE(condition) << (t).dump()
