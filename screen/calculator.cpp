// The pop-up calculator. One call is one session: the value, the pending operator, the memory
// and the number being typed live on the stack, the tape lines in a pool block freed when the
// window closes.
//
// It works as a desk calculator does, from left to right:
// (1) An operator (+ - * /) combines the number typed with the pending operator (with none
//     pending the number becomes the value), and becomes the pending operator itself.
//     Operators typed in a row, with no number between them: the last one is pending.
// (2) "=" completes the pending operation with the number typed; with none typed it drops it.
// (3) "%" completes it with the number typed (none typed: the value) as a percentage p:
//     v + p% = v + v*p/100, v - p% = v - v*p/100, v * p% = v*p/100, v / p% = v/(p/100);
//     with no operator pending it gives p/100.
// (4) "N" changes the sign of the number typed; with none typed it changes the sign of a
//     result (no operator pending, a value not 0), and otherwise begins a negative number.
// (5) M+ and M- complete the pending operation first, then add the value to the memory or
//     subtract it. MR recalls the memory as the number typed; a digit after it begins a new
//     number. S completes the pending operation and sends the value.
// (6) Every result is rounded to four places to nearest. A result outside
//     -999,999,999.9999 .. 999,999,999.9999, or none at all (a division by zero), shows the
//     error and resets the value and the operator; a memory that would leave the range is kept.
// (7) The number typed holds at most 9 digits before its point and 4 after it, so that it
//     always fits the display; a further digit, or a second point, rings the bell.
#include "screen/calculator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/format.h"
#include "core/numbers.h"
#include "records/pool.h"
#include "screen/field_edit.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "screen/library_version.h"
#include "screen/screen_print.h"
#include "screen/video.h"

namespace {

// The window, and the places inside it (window-relative).
constexpr int16_t kTop = 4, kLeft = 12, kLastRow = 14, kLastCol = 54;
constexpr int16_t kTitleCol = 18;
constexpr int16_t kHintCol = 5;
constexpr int16_t kMemoryRow = 1;
constexpr int16_t kLabelCol = 1;
constexpr int16_t kDisplayRow = 3;
constexpr int16_t kErrorCol = 2;
constexpr int kErrorLength = 5;           // "Error"
constexpr int16_t kValueCol = 7;          // the display, and the memory's value
constexpr int kDisplayWidth = 17;         // "-999,999,999.9999"
constexpr int16_t kTapeCol = 28;
constexpr int16_t kTapeFirstRow = 1;
constexpr int kTapeShown = 13;            // rows 1 to 13
constexpr int kTapeCapacity = 25;
constexpr int kTapeTextWidth = 21;
constexpr int kTapeLastNumber = 9999;     // line numbers fit four positions
constexpr int16_t kTapeAllocationSite = 76;

constexpr int kDecimals = 4;
constexpr int kIntegerDigits = 9;
constexpr double kLargest = 999999999.9999;
constexpr int kNumberText = 40;           // room for any value's text, grouped
// The standard help text of the calculator's keys: help key (0, 0, 'C', 0).
constexpr char kHelpLetter = 'C';

struct PadKey {
  int16_t row, col;
  const char* label;
};
constexpr PadKey kPad[] = {
    {5, 2, "MC"},  {5, 8, "7"},   {5, 13, "8"},  {5, 18, "9"},  {5, 23, "*"},
    {7, 2, "MR"},  {7, 8, "4"},   {7, 13, "5"},  {7, 18, "6"},  {7, 23, "/"},
    {9, 2, "M-"},  {9, 8, "1"},   {9, 13, "2"},  {9, 18, "3"},  {9, 23, "-"},
    {11, 2, "M+"}, {11, 8, "0"},  {11, 13, "."}, {11, 18, "="}, {11, 23, "+"},
    {13, 3, "S"},  {13, 7, "Q"},  {13, 11, "C"}, {13, 15, "N"}, {13, 19, "T"}, {13, 23, "%"},
};

// One line of the paper tape as the pool holds it (its members need 2-byte alignment only).
struct TapeLine {
  char text[kTapeTextWidth + 1];
  int16_t number;
};

// The number being typed: digits with at most one point, and a sign.
struct Entry {
  bool active = false;     // the display shows it rather than the value
  bool recalled = false;   // it came from the memory; a digit begins a new number
  bool negative = false;
  char digits[kIntegerDigits + 1 + kDecimals + 1] = {};
  int length = 0;

  bool has_number() const { return active && length > 0; }
  double number() const {
    double n = 0;
    parse_number(digits, &n, 'D');
    return negative ? -n : n;
  }
  void append(char ch) {
    digits[length++] = ch;
    digits[length] = '\0';
  }
};

struct Calculator {
  double value = 0;
  char pending = 0;        // '+', '-', '*', '/', or 0 for none
  double memory = 0;
  Entry entry;
  bool error = false;      // "Error" stands beside the display
  TapeLine* tape = nullptr;
  int16_t lines = 0;
  int16_t first_shown = 0;
  int16_t next_number = 1;
};

// Set while a calculator runs, so that none opens a second one.
bool calculator_open = false;

void ring_bell() {
  screen_putc(7);
  screen_flush();
}

// A comma before each group of three digits of the integer part: "-1234567.5" gives
// "-1,234,567.5".
void group_thousands(const char* plain, char* grouped) {
  const char* p = plain;
  if (*p == '-') *grouped++ = *p++;
  const char* end = p;
  while (*end >= '0' && *end <= '9') ++end;
  const int digits = static_cast<int>(end - p);
  for (int i = 0; i < digits; ++i) {
    if (i > 0 && (digits - i) % 3 == 0) *grouped++ = ',';
    *grouped++ = p[i];
  }
  std::strcpy(grouped, end);
}

// A value with four decimals and thousands separators, right-justified in the display's width.
void value_text(double value, char (&shown)[kNumberText]) {
  char plain[kNumberText], grouped[kNumberText];
  format_string(plain, "%.*lf", kDecimals, value);
  group_thousands(plain, grouped);
  format_string(shown, "%*s", kDisplayWidth, grouped);
}

// What the display shows: the number being typed as typed, else the value.
void display_text(const Calculator& c, char (&shown)[kNumberText]) {
  if (!c.entry.active) return value_text(c.value, shown);
  char plain[kNumberText], grouped[kNumberText];
  format_string(plain, "%s%s", c.entry.negative ? "-" : "", c.entry.length > 0 ? c.entry.digits : "0");
  group_thousands(plain, grouped);
  format_string(shown, "%*s", kDisplayWidth, grouped);
}

void show_display(const Calculator& c) {
  char shown[kNumberText];
  display_text(c, shown);
  screen_print_at(kDisplayRow, kValueCol, ATTR_CALC, "%s", shown);
}

void show_memory(const Calculator& c) {
  if (c.memory == 0) {
    screen_print_at(kMemoryRow, kLabelCol, ATTR_WINDOW, "%*r", kValueCol - kLabelCol + kDisplayWidth, ' ');
    return;
  }
  char shown[kNumberText];
  value_text(c.memory, shown);
  screen_print_at(kMemoryRow, kLabelCol, ATTR_CALC, "Memory%s", shown);
}

void show_tape(const Calculator& c) {
  const char vertical = static_cast<char>(box_char(0));
  for (int i = 0; i < kTapeShown; ++i) {
    const auto row = static_cast<int16_t>(kTapeFirstRow + i);
    const int at = c.first_shown + i;
    if (at < c.lines) {
      screen_print_at(row, kTapeCol, ATTR_WINDOW, "%-21.21s%c%4d", c.tape[at].text, vertical,
                      c.tape[at].number);
    } else {
      screen_print_at(row, kTapeCol, ATTR_WINDOW, "%-21.21s%c%4s", "", vertical, "");
    }
  }
}

// A full tape drops its oldest line; the newest line is brought into view.
void tape_append(Calculator& c, const char* text) {
  if (c.lines == kTapeCapacity) {
    std::memmove(c.tape, c.tape + 1, (kTapeCapacity - 1) * sizeof(TapeLine));
    --c.lines;
  }
  TapeLine& line = c.tape[c.lines++];
  format_string(line.text, "%s", text);
  line.number = c.next_number;
  c.next_number = static_cast<int16_t>(c.next_number % kTapeLastNumber + 1);
  c.first_shown = static_cast<int16_t>(std::max(0, c.lines - kTapeShown));
  show_tape(c);
}

// The display as it stands, and the label of the key that made it.
void tape_step(Calculator& c, const char* label) {
  char shown[kNumberText], line[kNumberText + 8];
  display_text(c, shown);
  format_string(line, "%s  %s", shown, label);
  tape_append(c, line);
}

void scroll_tape(Calculator& c, int by) {
  const int first = std::clamp(c.first_shown + by, 0, std::max(0, c.lines - kTapeShown));
  if (first == c.first_shown) return;
  c.first_shown = static_cast<int16_t>(first);
  show_tape(c);
}

void clear_tape(Calculator& c) {
  c.lines = 0;
  c.first_shown = 0;
  c.next_number = 1;
  show_tape(c);
}

double apply(double a, char op, double b) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return b != 0 ? a / b : NAN;   // no result: shown as the error
    default: return b;
  }
}

// The result of the pending operation with the number typed; none typed, the value itself.
double completed(const Calculator& c) {
  if (!c.entry.has_number()) return c.value;
  return c.pending != 0 ? apply(c.value, c.pending, c.entry.number()) : c.entry.number();
}

double percentage(const Calculator& c) {
  const double p = c.entry.has_number() ? c.entry.number() : c.value;
  switch (c.pending) {
    case '+': return c.value + c.value * p / 100;
    case '-': return c.value - c.value * p / 100;
    case '*': return c.value * p / 100;
    case '/': return p != 0 ? c.value / (p / 100) : NAN;
    default: return p / 100;
  }
}

// Rounds to four places; false when the result cannot be displayed (NaN included).
bool displayable(double* value) {
  round_decimal(value, kDecimals, 'N');
  return *value >= -kLargest && *value <= kLargest;
}

void overflow(Calculator& c) {
  c.value = 0;
  c.pending = 0;
  c.entry = Entry{};
  c.error = true;
  screen_print_at(kDisplayRow, kErrorCol, ATTR_ERROR, "%s", "\aError");
  show_display(c);
  tape_append(c, "Overflow Error");
}

// Makes `result` the value, with no operator pending and no number typed, and tapes it with
// `label` (none: no line). Gives false after the error of an undisplayable result.
bool take_result(Calculator& c, double result, const char* label) {
  if (!displayable(&result)) {
    overflow(c);
    return false;
  }
  c.value = result;
  c.pending = 0;
  c.entry = Entry{};
  show_display(c);
  if (label != nullptr) tape_step(c, label);
  return true;
}

void type_digit(Calculator& c, char ch) {
  Entry& e = c.entry;
  if (!e.active || e.recalled) {
    e = Entry{};
    e.active = true;
  }
  const char* point = std::strchr(e.digits, '.');
  if (ch == '.') {
    if (point != nullptr) return ring_bell();
    if (e.length == 0) e.append('0');
    e.append('.');
  } else if (point == nullptr && e.length == 1 && e.digits[0] == '0') {
    e.digits[0] = ch;
  } else if (point != nullptr ? e.length - (point - e.digits) - 1 >= kDecimals
                              : e.length >= kIntegerDigits) {
    return ring_bell();
  } else {
    e.append(ch);
  }
  show_display(c);
}

void remove_last(Calculator& c) {
  Entry& e = c.entry;
  if (!e.active) return;
  if (e.length > 0) {
    e.digits[--e.length] = '\0';
  } else {
    e.negative = false;
  }
  show_display(c);
}

void change_sign(Calculator& c) {
  if (!c.entry.active && c.pending == 0 && c.value != 0) {
    take_result(c, -c.value, "N");
    return;
  }
  if (!c.entry.active) {
    c.entry = Entry{};
    c.entry.active = true;
  }
  c.entry.negative = !c.entry.negative;
  show_display(c);
}

void operate(Calculator& c, char op) {
  const char label[2] = {op, '\0'};
  if (!take_result(c, completed(c), nullptr)) return;
  c.pending = op;
  tape_step(c, label);
}

void recall_memory(Calculator& c) {
  Entry& e = c.entry;
  e = Entry{};
  e.active = true;
  e.recalled = true;
  e.negative = c.memory < 0;
  format_string(e.digits, "%.*lf", kDecimals, std::fabs(c.memory));
  e.length = static_cast<int>(std::strlen(e.digits));
  show_display(c);
  tape_step(c, "MR");
}

void add_to_memory(Calculator& c, double sign, const char* label) {
  if (!take_result(c, completed(c), nullptr)) return;
  double memory = c.memory + sign * c.value;
  if (!displayable(&memory)) return overflow(c);
  c.memory = memory;
  show_memory(c);
  tape_step(c, label);
}

void clear_memory(Calculator& c) {
  c.memory = 0;
  show_memory(c);
  tape_step(c, "MC");
}

void clear(Calculator& c) {
  c.value = 0;
  c.pending = 0;
  c.entry = Entry{};
  show_display(c);
  tape_step(c, "C");
}

// S: the value as "%.4lf", cut to the field's length. False when completing the pending
// operation gave the error (the calculator stays open then).
bool send(Calculator& c, char* text, int16_t length) {
  if (!take_result(c, completed(c), nullptr)) return false;
  char sent[kNumberText];
  format_string(sent, "%.*lf", kDecimals, c.value);
  const size_t n = std::min(std::strlen(sent), static_cast<size_t>(std::clamp<int16_t>(length, 0, 80)));
  std::memcpy(text, sent, n);
  text[n] = '\0';
  return true;
}

void draw(const Calculator& c) {
  screen_print_at(0, kTitleCol, ATTR_FRAME, "Calculator-%s", LIBRARY_VERSION);
  screen_print_at(kLastRow, kHintCol, ATTR_FRAME, "F1=Help");
  for (const PadKey& k : kPad) screen_print_at(k.row, k.col, ATTR_WINDOW, "%s", k.label);
  show_memory(c);
  show_display(c);
  show_tape(c);
}

// Reads and acts on keys until S sent the value (1) or Q or Esc ended the calculator (0).
int16_t run(Calculator& c, char* text, int16_t length) {
  for (;;) {
    char key_text[2] = {};
    int16_t key = field_edit(kDisplayRow, kValueCol + kDisplayWidth - 1, ATTR_CALC, 0, key_text);
    if (key >= 'a' && key <= 'z') key = static_cast<int16_t>(key - 'a' + 'A');
    switch (key) {
      case KEY_UP: scroll_tape(c, -1); continue;
      case KEY_DOWN: scroll_tape(c, 1); continue;
      case KEY_F1: help_show(0, 0, kHelpLetter, 0); continue;
      case KEY_BACKSPACE:
      case KEY_DELETE:
      case KEY_LEFT: remove_last(c); continue;
      case 'T': clear_tape(c); continue;
      case 'Q':
      case KEY_ESC: return 0;
      default: break;
    }
    const bool acts = key > 0 && key < 128 && std::strchr("0123456789.+-*/=%CNZYWXS", key) != nullptr;
    if (!acts) continue;   // every other key is ignored
    if (c.error) {
      screen_print_at(kDisplayRow, kErrorCol, ATTR_WINDOW, "%*r", kErrorLength, ' ');
      c.error = false;
    }
    switch (key) {
      case '+': case '-': case '*': case '/': operate(c, static_cast<char>(key)); break;
      case '=': take_result(c, completed(c), "="); break;
      case '%': take_result(c, percentage(c), "%"); break;
      case 'C': clear(c); break;
      case 'N': change_sign(c); break;
      case 'Z': clear_memory(c); break;
      case 'Y': recall_memory(c); break;
      case 'W': add_to_memory(c, 1, "M+"); break;
      case 'X': add_to_memory(c, -1, "M-"); break;
      case 'S':
        if (send(c, text, length)) return 1;
        break;
      default: type_digit(c, static_cast<char>(key)); break;
    }
  }
}

}  // namespace

int16_t calculator(char* text, int16_t length) {
  if (calculator_open || window_open(kTop, kLeft, kLastRow, kLastCol, ATTR_WINDOW) != 0) {
    ring_bell();
    return 0;
  }
  // Cleared however the call ends (a program ended from the help viewer unwinds through it).
  struct OpenFlag {
    OpenFlag() { calculator_open = true; }
    ~OpenFlag() { calculator_open = false; }
  } open;
  Calculator c;
  c.tape = static_cast<TapeLine*>(
      pool_alloc_or_die(static_cast<uint16_t>(kTapeCapacity * sizeof(TapeLine)), kTapeAllocationSite));
  draw(c);
  const int16_t sent = run(c, text, length);
  pool_free(c.tape);
  window_close();
  return sent;
}
