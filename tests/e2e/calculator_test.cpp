// The pop-up calculator as an operator uses it, from the key field of the pay type program at
// both stations at once (the PC console and the ANSI terminal): the display, the error, the
// memory indicator, its help, and the screen beneath, identical after it closes; S sends
// the value into the field, cut to the field's five positions.
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/installation_fixture.h"

using e2e::Key;
using e2e::Terminal;

namespace {

// The key field of the pay type screen, and the calculator's window on the screen.
constexpr int kFieldRow = 3, kFieldCol = 18, kFieldLength = 5;
constexpr int kTop = 4, kLeft = 12;
constexpr int kDisplayRow = kTop + 3, kDisplayCol = kLeft + 7, kDisplayWidth = 17;
constexpr int kMemoryRow = kTop + 1;

// Every cell as it looks, row by row, leaving out `skip_length` cells of `skip_row` from
// `skip_col` on. A blank shows its background, reverse and underline only: bold and the
// foreground colour do not show on it (the terminal station's clear leaves its blanks bold,
// and a restored blank is drawn in the normal attribute).
std::string cells(const Terminal& t, int skip_row = -1, int skip_col = 0, int skip_length = 0) {
  std::string out;
  for (int r = 0; r < t.rows(); ++r) {
    for (int c = 0; c < t.cols(); ++c) {
      if (r == skip_row && c >= skip_col && c < skip_col + skip_length) continue;
      const e2e::Cell cell = t.cell(r, c);
      const bool blank = cell.text == " ";
      out += cell.text + char('A' + (blank ? 0 : cell.fg + 1)) + char('A' + cell.bg + 1) +
             (cell.bold && !blank ? "b" : "") + (cell.reverse ? "r" : "") + (cell.underline ? "u" : "");
    }
    out += '\n';
  }
  return out;
}

std::string display(const Terminal& t) { return t.text(kDisplayRow, kDisplayCol, kDisplayWidth); }

// Starts program 1 at `station` and picks Add; true when the key field is entered.
bool at_key_field(Terminal& t) {
  if (!t.wait_for_row(22, "Select- Quit,Help")) return false;
  t.type("1");
  t.key(Key::Return);
  if (!t.wait_for_row(22, "Select- Quit,Add,Change")) return false;
  t.type("A");
  t.key(Key::Return);
  return t.wait_for_row(22, "Add Selected.") &&
         t.wait_until([&] { return t.cursor_row() == kFieldRow && t.cursor_col() == kFieldCol; }) &&
         t.settle();
}

bool open_calculator(Terminal& t) {
  t.key(Key::CtrlC);
  return t.wait_for_row(kTop, "Calculator-02.09") && t.wait_for_row(kDisplayRow, "0.0000") && t.settle();
}

TEST(Calculator, FromAFieldOfPayTypesAtBothStations) {
  e2e::Installation inst;
  ASSERT_TRUE(inst.ready()) << inst.error();
  Terminal pc(inst.program("QPAY0002"), inst.station(0), inst.user_dir());
  Terminal ansi(inst.program("QPAY0002"), inst.station(1), inst.user_dir());
  for (Terminal* station : {&pc, &ansi}) {
    Terminal& t = *station;
    SCOPED_TRACE(station == &pc ? "station 0" : "station 1");
    ASSERT_SCREEN(t, at_key_field(t));
    const std::string before = cells(t);
    const std::string around_field = cells(t, kFieldRow, kFieldCol, kFieldLength);

    ASSERT_SCREEN(t, open_calculator(t));
    t.type("1234567.5=");
    EXPECT_SCREEN(t, t.wait_until([&] { return display(t) == "   1,234,567.5000"; }));
    t.type("999999999*10=");
    EXPECT_SCREEN(t, t.wait_until([&] {
      return t.text(kDisplayRow, kLeft + 2, 5) == "Error" && display(t) == "           0.0000";
    }));
    EXPECT_SCREEN(t, t.raw().find('\a') != std::string::npos);
    t.type("5w");
    EXPECT_SCREEN(t, t.wait_for_row(kMemoryRow, "Memory           5.0000"));
    t.type("z");
    EXPECT_SCREEN(t, t.wait_gone("Memory"));
    EXPECT_SCREEN(t, t.text(kDisplayRow, kLeft + 2, 5) == "     ");

    t.key(Key::F1);
    EXPECT_SCREEN(t, t.wait_for("THE CALCULATOR"));
    t.key(Key::Return);
    EXPECT_SCREEN(t, t.wait_gone("THE CALCULATOR") && t.wait_for_row(kTop, "Calculator-02.09"));

    // Esc, as the station sends it (the ANSI station's Esc key is Esc pressed twice).
    t.key(Key::Esc, station == &pc ? 1 : 2);
    EXPECT_SCREEN(t, t.wait_gone("Calculator-02.09") && t.settle());
    EXPECT_EQ(cells(t), before) << t.dump();
    EXPECT_SCREEN(t, t.cursor_row() == kFieldRow && t.cursor_col() == kFieldCol);

    ASSERT_SCREEN(t, open_calculator(t));
    t.type("2/3=S");
    EXPECT_SCREEN(t, t.wait_gone("Calculator-02.09") && t.settle());
    EXPECT_SCREEN(t, t.text(kFieldRow, kFieldCol, kFieldLength) == "0.666");
    EXPECT_EQ(cells(t, kFieldRow, kFieldCol, kFieldLength), around_field) << t.dump();
    EXPECT_SCREEN(t, t.cursor_row() == kFieldRow && t.cursor_col() == kFieldCol + kFieldLength - 1);
  }
}

}  // namespace
