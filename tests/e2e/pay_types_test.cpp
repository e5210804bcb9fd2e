// Pay type maintenance as an operator sees it, in a fresh demo installation: the module menu,
// program 1, its step sequence with back-up, the record checks, delete with its
// authorization and confirmation, hour entry as hh:mm, and two stations at once. What the
// screen shows is checked against what the pay type file holds afterwards.
#include <sys/resource.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/installation_fixture.h"
#include "tests/support/platform_station.h"

using e2e::Installation;
using e2e::Key;
using e2e::Terminal;

namespace {

const char* const kPayTypes = "QPAY0105.DAT";

// Where the cursor stands in each field of the program's screens.
struct Pos {
  int row, col;
};
constexpr Pos kKey{3, 18}, kDescription{5, 18}, kCode{5, 62}, kRate{6, 18}, kPerHour{8, 18},
    kTips{8, 62}, kAnswer{9, 18}, kKind{10, 18}, kMandatory{10, 62}, kAbsence{16, 18},
    kHours1{18, 17}, kFactor{18, 56}, kHours2{19, 17}, kAccount{19, 56}, kHours3{20, 17},
    kTaxable{20, 56};
// Deduction row r (1..16): eight to a screen row.
Pos deduction(int r) { return {r <= 8 ? 13 : 14, 21 + 8 * ((r - 1) % 8)}; }
// From the absence kind to the taxable flag, in entry order.
const std::vector<Pos> kAfterDeductions = {kAbsence, kHours1,  kFactor, kHours2,
                                           kAccount, kHours3, kTaxable};

// One station running the pay type program through the module menu.
class Operator {
 public:
  Operator(const Installation& inst, int station)
      : t(inst.program("QPAY0002"), inst.station(station), inst.user_dir()) {}

  Terminal t;

  // Picks program 1 on the module menu; true when its action bar is up.
  bool open_pay_types() {
    if (!t.wait_for_row(22, "Select- Quit,Help")) return false;
    t.type("1");
    t.key(Key::Return);
    return t.wait_for_row(22, "Select- Quit,Add,Change,Delete,View,Turn Sure Off:");
  }
  // True once the field at `p` is being entered.
  bool at(Pos p, int timeout_ms = 5000) { return t.wait_entering(p.row, p.col, timeout_ms); }
  // Picks an action of the bar; true at the key field.
  bool action(const std::string& name) {
    t.type(name.substr(0, 1));
    t.key(Key::Return);
    return t.wait_for_row(22, name + " Selected.") && at(kKey);
  }
  // Types `text` and RTN into the field under the cursor; true when the cursor reaches `next`.
  bool enter(const std::string& text, Pos next) {
    t.type(text);
    t.key(Key::Return);
    return at(next);
  }
  // RTN through fields, each time waiting for the next of `path`.
  bool walk(const std::vector<Pos>& path) {
    for (Pos p : path)
      if (!enter("", p)) return false;
    return true;
  }
  // Types `text` and RTN; true when message `shown` (context, number, kind and text, as in
  // "0/177E-Already entered.") appears on the message line after that and the cursor is back
  // at `then`.
  bool refused(const std::string& text, const std::string& shown, Pos then) {
    const size_t mark = t.bytes_received();
    t.type(text);
    t.key(Key::Return);
    const std::string line = "QPAY01:02.00:" + shown;
    // The message rings the bell as it comes; only the cells that changed are redrawn.
    return t.wait_until([&] {
      return t.raw().find('\a', mark) != std::string::npos && t.row(23).find(line) != std::string::npos;
    }) && at(then);
  }
  // Answers the confirmation (which must come) and waits for the key field.
  bool confirm(const std::string& answer) {
    if (!t.wait_for_row(22, "ARE YOU SURE")) return false;
    t.type(answer);
    t.key(Key::Return);
    return t.wait_gone("ARE YOU SURE") && at(kKey);
  }
  // Types a key (RTN alone browses on) in selection; true when the record whose description
  // is `description` is shown and the key field is entered again.
  bool shows(const std::string& key, const std::string& description) {
    t.type(key);
    t.key(Key::Return);
    return t.wait_for_row(5, description) && at(kKey);
  }
  // Picks Delete and types the demo company's Delete code (4321); true at the key field.
  bool delete_authorized() {
    t.type("D");
    t.key(Key::Return);
    if (!t.wait_for_row(22, "Enter Company 01's Authorization For Delete:")) return false;
    t.type("4321");
    t.key(Key::Return);
    return at(kKey);
  }
  bool back_to_bar() {
    t.key(Key::Up);
    return t.wait_for_row(22, "Select- Quit,Add,Change,Delete,View");
  }
  // Fills a new record from the description on: the flags have no value on a new record, so
  // they are answered, the rest taken as shown; true once the last field is left.
  bool fill_new(const std::string& description) {
    return enter(description, kCode) && walk({kRate, kPerHour}) && enter("N", kTips) && enter("N", kAnswer) &&
           walk({kKind, kMandatory, deduction(1)}) && walk(kAfterDeductions) && (t.type("N"), t.key(Key::Return), true);
  }
  // The field's text without blanks at its ends.
  std::string field(Pos p, int width) const {
    std::string s = t.text(p.row, p.col, width);
    const size_t start = s.find_first_not_of(' ');
    return start == std::string::npos ? "" : s.substr(start, s.find_last_not_of(' ') - start + 1);
  }
};

class PayTypes : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!inst || !inst->ready()) return;
    std::string report;
    EXPECT_TRUE(inst->consistent(&report)) << report;
  }
  void install(const std::function<void(const std::string&)>& edit = {}) {
    inst = std::make_unique<Installation>(edit);
    ASSERT_TRUE(inst->ready()) << inst->error();
  }
  std::map<int, std::string> pay_type(int n) const { return inst->record(kPayTypes, n); }
  std::unique_ptr<Installation> inst;
};

TEST_F(PayTypes, AddViewChangeAndBrowse) {
  install();
  Operator op(*inst, 0);
  ASSERT_SCREEN(op.t, op.open_pay_types());
  EXPECT_SCREEN(op.t, op.t.row(2).find("(Capacity 99)") != std::string::npos);

  // Add 14: both flags Y is refused at the second flag; a deduction type twice at its row.
  ASSERT_SCREEN(op.t, op.action("Add"));
  ASSERT_SCREEN(op.t, op.enter("14", kDescription));
  EXPECT_SCREEN(op.t, op.t.text(kKey.row, kKey.col, 5) == "   14");   // shown right-aligned
  ASSERT_SCREEN(op.t, op.enter("Night Shift", kCode));
  ASSERT_SCREEN(op.t, op.enter("N", kRate));
  ASSERT_SCREEN(op.t, op.enter("2.5", kPerHour));
  EXPECT_SCREEN(op.t, op.field(kRate, 11) == "2.5000");   // rates carry the third class's 4 places
  ASSERT_SCREEN(op.t, op.enter("Y", kTips));
  ASSERT_SCREEN(op.t, op.refused("Y", "0/182E-Cannot be paid per hour and a tips pay type at once.", kTips));
  ASSERT_SCREEN(op.t, op.enter("N", kAnswer));
  EXPECT_SCREEN(op.t, op.t.text(9, 0, 17) == "Is Rate Per Hour ");
  ASSERT_SCREEN(op.t, op.enter("Y", kKind));
  ASSERT_SCREEN(op.t, op.enter("1", kMandatory));
  ASSERT_SCREEN(op.t, op.enter("N", deduction(1)));
  ASSERT_SCREEN(op.t, op.enter("5", deduction(2)));
  ASSERT_SCREEN(op.t, op.enter("7", deduction(3)));
  ASSERT_SCREEN(op.t, op.refused("5", "0/177E-Already entered.", deduction(3)));
  // Deduction types go up to the capacity of their file, 99.
  ASSERT_SCREEN(op.t, op.refused("100", "76/62E-Invalid entry.", deduction(3)));
  ASSERT_SCREEN(op.t, op.enter("0", kAbsence));
  EXPECT_SCREEN(op.t, op.field(deduction(3), 3).empty());
  ASSERT_SCREEN(op.t, op.enter("S", kHours1));
  ASSERT_SCREEN(op.t, op.enter("8", kFactor));
  EXPECT_SCREEN(op.t, op.field(kHours1, 13) == "8.0000");
  ASSERT_SCREEN(op.t, op.enter("1", kHours2));
  ASSERT_SCREEN(op.t, op.enter("2.5", kAccount));
  ASSERT_SCREEN(op.t, op.enter("", kHours3));
  ASSERT_SCREEN(op.t, op.enter("0.75", kTaxable));
  op.t.type("Y");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y"));
  EXPECT_SCREEN(op.t, op.t.row(5).find("Night Shift") == std::string::npos);

  std::map<int, std::string> added = pay_type(14);
  const std::map<int, std::string> expected = {
      {112, "\"Night Shift\""}, {113, "\"N\""}, {114, "\"Y\""}, {116, "\"N\""}, {146, "\"Y\""},
      {118, "2.5"}, {121, "5"}, {122, "7"}, {123, "0"}, {130, "0"}, {364, "0"}, {369, "0"},
      {131, "8"}, {136, "2.5"}, {141, "0.75"}, {327, "\"S\""}, {358, "1"}, {331, "1"},
      {332, "1"}};
  for (const auto& [number, value] : expected) EXPECT_EQ(added[number], value) << "field " << number;

  // Out of range, then the record as stored, then browsing on to the end and round again.
  ASSERT_SCREEN(op.t, op.back_to_bar());
  ASSERT_SCREEN(op.t, op.action("View"));
  ASSERT_SCREEN(op.t, op.refused("0", "0/62E-Invalid entry.", kKey));
  ASSERT_SCREEN(op.t, op.refused("100", "0/62E-Invalid entry.", kKey));
  ASSERT_SCREEN(op.t, op.refused("50", "0/33E-Not on file.", kKey));
  ASSERT_SCREEN(op.t, op.shows("14", "Night Shift"));
  EXPECT_SCREEN(op.t, op.t.text(kKey.row, kKey.col, 5) == "14···");
  EXPECT_SCREEN(op.t, op.field(kKind, 2) == "1");
  EXPECT_SCREEN(op.t, op.field(kMandatory, 1) == "N");
  EXPECT_SCREEN(op.t, op.field(deduction(1), 3) == "5");
  EXPECT_SCREEN(op.t, op.field(deduction(2), 3) == "7");
  EXPECT_SCREEN(op.t, op.field(deduction(3), 3) == "");
  EXPECT_SCREEN(op.t, op.field(kHours1, 13) == "8.0000");
  EXPECT_SCREEN(op.t, op.field(kHours2, 13) == "2.5000");
  EXPECT_SCREEN(op.t, op.field(kHours3, 13) == "0.7500");
  ASSERT_SCREEN(op.t, op.refused("", "0/5I-End of file reached.", kKey));
  EXPECT_SCREEN(op.t, op.t.row(5).find("Night Shift") == std::string::npos);
  ASSERT_SCREEN(op.t, op.shows("", "Regular Hourly"));
  EXPECT_SCREEN(op.t, op.t.text(kKey.row, kKey.col, 5) == "1····");
  ASSERT_SCREEN(op.t, op.shows("", "Overtime"));

  // Change 14 into a mandatory premium; a deduction type twice again; back up from the
  // absence kind into the deduction rows, which resume at the last one entered.
  ASSERT_SCREEN(op.t, op.back_to_bar());
  ASSERT_SCREEN(op.t, op.action("Change"));
  ASSERT_SCREEN(op.t, op.enter("14", kDescription));
  ASSERT_SCREEN(op.t, op.walk({kCode, kRate, kPerHour, kTips, kAnswer, kKind}));
  ASSERT_SCREEN(op.t, op.enter("2", kMandatory));
  ASSERT_SCREEN(op.t, op.enter("Y", deduction(1)));
  ASSERT_SCREEN(op.t, op.enter("", deduction(2)));
  ASSERT_SCREEN(op.t, op.refused("5", "0/177E-Already entered.", deduction(2)));
  ASSERT_SCREEN(op.t, op.enter("7", deduction(3)));
  ASSERT_SCREEN(op.t, op.enter("", kAbsence));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(deduction(2)));
  EXPECT_SCREEN(op.t, op.field(deduction(3), 3) == "");
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(deduction(1)));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kMandatory));
  ASSERT_SCREEN(op.t, op.walk({deduction(1), deduction(2), deduction(3)}));
  // Leaving the empty row backwards leaves it empty on the screen.
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(deduction(2)));
  EXPECT_SCREEN(op.t, op.field(deduction(3), 3).empty());
  EXPECT_SCREEN(op.t, op.field(deduction(1), 3) == "5");
  ASSERT_SCREEN(op.t, op.walk({deduction(3)}));
  ASSERT_SCREEN(op.t, op.walk(kAfterDeductions));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y"));
  std::map<int, std::string> changed = pay_type(14);
  EXPECT_EQ(changed[358], "7");
  EXPECT_EQ(changed[121], "5");
  EXPECT_EQ(changed[122], "7");
  EXPECT_EQ(changed[123], "0");
  EXPECT_EQ(changed[131], "8");

  ASSERT_SCREEN(op.t, op.back_to_bar());
  ASSERT_SCREEN(op.t, op.action("View"));
  ASSERT_SCREEN(op.t, op.shows("14", "Night Shift"));
  EXPECT_SCREEN(op.t, op.field(kKind, 2) == "2");
  EXPECT_SCREEN(op.t, op.field(kMandatory, 1) == "Y");
}

TEST_F(PayTypes, DeleteNeedsTheAuthorizationAndConfirmsWhileSure) {
  install();
  Operator op(*inst, 0);
  ASSERT_SCREEN(op.t, op.open_pay_types());
  const std::string prompt = "Enter Company 01's Authorization For Delete:";

  op.t.type("D");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, prompt));
  op.t.type("1111");
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, prompt + "XXXX"));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(23, "QPAY01:02.00:0/22E-Authorization code is not correct."));
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "Select- Quit,Add"));

  ASSERT_SCREEN(op.t, op.delete_authorized());
  op.t.type("13");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(5, "Total Hours Posted"));
  ASSERT_SCREEN(op.t, op.confirm("N"));
  EXPECT_FALSE(pay_type(13).empty());
  op.t.type("13");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y"));
  EXPECT_TRUE(pay_type(13).empty());
  ASSERT_SCREEN(op.t, op.refused("13", "0/33E-Not on file.", kKey));

  // With sure off the delete goes through at once.
  ASSERT_SCREEN(op.t, op.back_to_bar());
  op.t.type("T");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "View,Turn Sure On:"));
  ASSERT_SCREEN(op.t, op.delete_authorized());
  const size_t mark = op.t.bytes_received();
  op.t.type("12");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_until([&] { return pay_type(12).empty(); }));
  ASSERT_SCREEN(op.t, op.t.settle());
  EXPECT_SCREEN(op.t, op.t.raw().find("ARE YOU SURE", mark) == std::string::npos);
  EXPECT_SCREEN(op.t, op.t.cursor_row() == kKey.row && op.t.cursor_col() == kKey.col);
  EXPECT_FALSE(pay_type(11).empty());
}

TEST_F(PayTypes, HoursHeldAsMinutesAreEnteredAndShownAsClockTimes) {
  install([](const std::string& data) {
    const std::string companies = data + "/companies.company";
    ASSERT_TRUE(e2e::replace_source_line(companies, "header 01 26 0                   # hours held as decimal hours",
                                         "  header 01 26 1"));
    ASSERT_TRUE(e2e::replace_source_line(companies, "header 01 27 0                   # and shown as decimal hours",
                                         "  header 01 27 1"));
  });
  Operator op(*inst, 0);
  ASSERT_SCREEN(op.t, op.open_pay_types());
  ASSERT_SCREEN(op.t, op.action("Change"));
  // Pay type 1 holds 40 hours and the deduction types 1 to 4.
  ASSERT_SCREEN(op.t, op.enter("1", kDescription));
  EXPECT_SCREEN(op.t, op.field(kHours1, 13) == "40:00");
  ASSERT_SCREEN(op.t, op.walk({kCode, kRate, kPerHour, kTips, kAnswer, kKind, kMandatory}));
  ASSERT_SCREEN(op.t, op.walk({deduction(1), deduction(2), deduction(3), deduction(4),
                               deduction(5), kAbsence, kHours1}));
  // Entered in the storage form, left-aligned.
  EXPECT_SCREEN(op.t, op.t.text(kHours1.row, kHours1.col, 6) == "40:00·");
  // Three digits of minutes are no clock time.
  ASSERT_SCREEN(op.t, op.refused("7:300", "0/62E-Invalid entry.", kHours1));
  op.t.key(Key::F7);
  ASSERT_SCREEN(op.t, op.enter("7:3", kFactor));
  EXPECT_SCREEN(op.t, op.field(kHours1, 13) == "7:30");
  ASSERT_SCREEN(op.t, op.enter("", kHours2));
  ASSERT_SCREEN(op.t, op.enter("1:90", kAccount));
  EXPECT_SCREEN(op.t, op.field(kHours2, 13) == "2:30");
  ASSERT_SCREEN(op.t, op.enter("", kHours3));
  ASSERT_SCREEN(op.t, op.enter("-0:15", kTaxable));
  EXPECT_SCREEN(op.t, op.field(kHours3, 13) == "0:15-");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y"));
  std::map<int, std::string> stored = pay_type(1);
  EXPECT_EQ(stored[131], "7.3");
  EXPECT_EQ(stored[136], "2.3");
  EXPECT_EQ(stored[141], "-0.15");

  ASSERT_SCREEN(op.t, op.back_to_bar());
  ASSERT_SCREEN(op.t, op.action("View"));
  ASSERT_SCREEN(op.t, op.shows("1", "Regular Hourly"));
  EXPECT_SCREEN(op.t, op.field(kHours1, 13) == "7:30");
  EXPECT_SCREEN(op.t, op.field(kHours2, 13) == "2:30");
  EXPECT_SCREEN(op.t, op.field(kHours3, 13) == "0:15-");
}

// In the demo company hours are held and entered as decimal hours: clock times, letters and
// numbers too long for the field are refused like a bad rate, on both stations, and the
// field's help says which forms the company's hours take.
TEST_F(PayTypes, BadHourTextIsRefusedAndTheHelpSaysWhatIsTaken) {
  install();
  for (int station : {0, 1}) {
    Operator op(*inst, station);
    ASSERT_SCREEN(op.t, op.open_pay_types()) << station;
    ASSERT_SCREEN(op.t, op.action("Change"));
    ASSERT_SCREEN(op.t, op.enter("2", kDescription));
    ASSERT_SCREEN(op.t, op.walk({kCode, kRate, kPerHour, kTips, kAnswer, kKind, kMandatory}));
    ASSERT_SCREEN(op.t, op.walk({deduction(1), deduction(2), deduction(3), deduction(4),
                                 deduction(5), kAbsence, kHours1}));
    for (const char* bad : {"7:3", "abc", "1234567890123"}) {
      ASSERT_SCREEN(op.t, op.refused(bad, "0/62E-Invalid entry.", kHours1)) << bad;
      EXPECT_SCREEN(op.t, op.t.text(kHours1.row, kHours1.col, 13).find(bad) == 0) << bad;
      op.t.key(Key::F7);   // clear the field before the next try
    }
    op.t.key(Key::F1);
    ASSERT_SCREEN(op.t, op.t.wait_for("DEFAULT HOURS 1"));
    ASSERT_SCREEN(op.t, op.t.wait_for("Touch any key to continue:"));
    ASSERT_SCREEN(op.t, op.t.settle());
    EXPECT_SCREEN(op.t, op.t.contains("Decimal hours (8.0000)"));
    EXPECT_SCREEN(op.t, op.t.contains("7:3 is read as 7:30"));
    op.t.type(" ");
    ASSERT_SCREEN(op.t, op.at(kHours1));
    ASSERT_SCREEN(op.t, op.enter("7.5", kFactor));
    EXPECT_SCREEN(op.t, op.field(kHours1, 13) == "7.5000");
    ASSERT_SCREEN(op.t, op.walk({kHours2, kAccount, kHours3, kTaxable}));
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.confirm("Y"));
    EXPECT_EQ(pay_type(2)[131], "7.5") << station;
    EXPECT_EQ(pay_type(2)[136], "0") << station;
    ASSERT_SCREEN(op.t, op.back_to_bar());
    op.t.type("Q");
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "Select- Quit,Help"));
  }
}

// At the prompts of the bottom line a "-" typed alone backs out: the Delete authorization
// goes back to the action bar, the confirmation back to the record as N does. In a field of
// the screen a "-" is a value.
TEST_F(PayTypes, ADashBacksOutOfPromptsAndIsAValueInFields) {
  install();
  for (int station : {0, 1}) {
    Operator op(*inst, station);
    ASSERT_SCREEN(op.t, op.open_pay_types()) << station;
    op.t.type("D");
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "Enter Company 01's Authorization For Delete:"));
    op.t.type("-");
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "Select- Quit,Add"));
    ASSERT_SCREEN(op.t, op.t.settle());
    EXPECT_SCREEN(op.t, op.t.row_trimmed(23).empty());

    ASSERT_SCREEN(op.t, op.action("Change"));
    ASSERT_SCREEN(op.t, op.enter("3", kDescription));
    ASSERT_SCREEN(op.t, op.enter("-", kCode));
    EXPECT_SCREEN(op.t, op.field(kDescription, 20) == "-");
    ASSERT_SCREEN(op.t, op.walk({kRate, kPerHour, kTips, kAnswer, kKind, kMandatory}));
    ASSERT_SCREEN(op.t, op.walk({deduction(1), deduction(2), deduction(3), deduction(4),
                                 deduction(5)}));
    ASSERT_SCREEN(op.t, op.walk(kAfterDeductions));
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "ARE YOU SURE"));
    op.t.type("-");
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.at(kDescription));
    EXPECT_SCREEN(op.t, op.t.row_trimmed(23).empty());
    op.t.key(Key::Up);
    ASSERT_SCREEN(op.t, op.at(kKey));
    EXPECT_EQ(pay_type(3)[112], "\"Double Time\"") << station;
    ASSERT_SCREEN(op.t, op.back_to_bar());
    op.t.type("Q");
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "Select- Quit,Help"));
  }
}

// The values of a record stand apart from their labels by their attribute, on both
// stations; the absence kind takes only the kinds its legend lists, as the demo records do.
TEST_F(PayTypes, ValuesStandApartFromLabelsAndCodedFieldsKeepTheirRules) {
  install();
  for (int station : {0, 1}) {
    Operator op(*inst, station);
    ASSERT_SCREEN(op.t, op.open_pay_types()) << station;
    // The question's (Y/N) stands only with its label.
    EXPECT_SCREEN(op.t, op.t.row_trimmed(9).empty());
    ASSERT_SCREEN(op.t, op.action("View"));
    ASSERT_SCREEN(op.t, op.shows("1", "Regular Hourly"));
    EXPECT_SCREEN(op.t, op.t.row_trimmed(9) == "Is Rate Per Hour  Y  (Y/N)");
    auto look = [&](Pos p) {
      const e2e::Cell c = op.t.cell(p.row, p.col);
      return std::make_tuple(c.fg, c.bg, c.bold);
    };
    // Each label's first character against its value's.
    const struct {
      Pos label, value;
    } pairs[] = {
        {{5, 0}, kDescription}, {{6, 0}, {6, 22}}, {{10, 0}, {10, 19}},
        {{13, 19}, {13, 23}},   {{13, 27}, {13, 31}}, {{18, 0}, {18, 23}},
        {{18, 40}, {18, 58}},   {{19, 40}, kAccount},
    };
    for (const auto& p : pairs) {
      EXPECT_SCREEN(op.t, op.t.text(p.value.row, p.value.col, 1) != " ") << p.value.row << "," << p.value.col;
      EXPECT_SCREEN(op.t, look(p.label) != look(p.value)) << p.value.row << "," << p.value.col;
    }
    EXPECT_SCREEN(op.t, op.field(kAbsence, 1).empty());
    ASSERT_SCREEN(op.t, op.refused("50", "0/33E-Not on file.", kKey));
    EXPECT_SCREEN(op.t, op.t.row_trimmed(9).empty());
    ASSERT_SCREEN(op.t, op.back_to_bar());

    ASSERT_SCREEN(op.t, op.action("Change"));
    ASSERT_SCREEN(op.t, op.enter("1", kDescription));
    ASSERT_SCREEN(op.t, op.walk({kCode, kRate, kPerHour, kTips, kAnswer, kKind, kMandatory}));
    ASSERT_SCREEN(op.t, op.walk({deduction(1), deduction(2), deduction(3), deduction(4),
                                 deduction(5), kAbsence}));
    for (const char* bad : {"N", "X"})
      ASSERT_SCREEN(op.t, op.refused(bad, "76/62E-Invalid entry.", kAbsence)) << bad;
    ASSERT_SCREEN(op.t, op.enter("V", kHours1));
    op.t.key(Key::Up);
    ASSERT_SCREEN(op.t, op.at(kAbsence));
    op.t.key(Key::F7);
    ASSERT_SCREEN(op.t, op.enter("", kHours1));
    ASSERT_SCREEN(op.t, op.walk({kFactor, kHours2, kAccount, kHours3, kTaxable}));
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.confirm("Y"));
    EXPECT_EQ(pay_type(1)[327], "\"\"") << station;
    ASSERT_SCREEN(op.t, op.back_to_bar());
    op.t.type("Q");
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "Select- Quit,Help"));
  }
}

// A number that gives no record leaves no values of the record shown before it on the screen,
// on both stations.
TEST_F(PayTypes, ANumberWithoutARecordShowsNoValues) {
  install();
  for (int station : {0, 1}) {
    // The other station holds pay type 3 from now on.
    Operator other(*inst, 1 - station);
    ASSERT_SCREEN(other.t, other.open_pay_types());
    ASSERT_SCREEN(other.t, other.action("Change"));
    ASSERT_SCREEN(other.t, other.enter("3", kDescription));
    Operator op(*inst, station);
    ASSERT_SCREEN(op.t, op.open_pay_types()) << station;
    ASSERT_SCREEN(op.t, op.action("View"));
    const struct {
      const char* typed;
      const char* shown;
    } misses[] = {
        {"50", "0/33E-Not on file."},
        {"100", "0/62E-Invalid entry."},
        {"3", "0/6W-Record is in use at another station. Try again shortly."},
    };
    for (const auto& m : misses) {
      ASSERT_SCREEN(op.t, op.shows("1", "Regular Hourly")) << m.typed;
      ASSERT_SCREEN(op.t, op.refused(m.typed, m.shown, kKey)) << m.typed;
      for (Pos p : {kDescription, kCode, kRate, kKind, kHours1, kAccount})
        EXPECT_SCREEN(op.t, op.field(p, 7).empty()) << m.typed << " at " << p.row << "," << p.col;
      EXPECT_SCREEN(op.t, op.t.row(13).find("1   1") == std::string::npos) << m.typed;
    }
  }
}

// With sure off, Delete asks nothing: a record reached by browsing is shown with its number
// first, RTN on that number deletes it and a blank entry browses on; a typed number deletes
// at once.
TEST_F(PayTypes, WithSureOffABrowsedRecordIsShownBeforeRtnDeletesIt) {
  install();
  for (int station : {0, 1}) {
    Operator op(*inst, station);
    ASSERT_SCREEN(op.t, op.open_pay_types()) << station;
    op.t.type("T");
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "View,Turn Sure On:"));
    ASSERT_SCREEN(op.t, op.delete_authorized());
    // The first live record: 1 at station 0, 2 at station 1 (station 0 deleted 1).
    const int first = station == 0 ? 1 : 2;
    const char* first_name = station == 0 ? "Regular Hourly" : "Overtime";
    ASSERT_SCREEN(op.t, op.shows("", first_name));
    EXPECT_SCREEN(op.t, op.t.text(kKey.row, kKey.col, 1) == std::to_string(first));
    EXPECT_FALSE(pay_type(first).empty());
    // RTN on the number shown deletes it.
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.t.wait_until([&] { return pay_type(first).empty(); })) << station;
    ASSERT_SCREEN(op.t, op.at(kKey));
    EXPECT_SCREEN(op.t, op.t.row(5).find(first_name) == std::string::npos);
    // A blank entry browses on, twice, deleting nothing.
    ASSERT_SCREEN(op.t, op.shows("", station == 0 ? "Overtime" : "Double Time"));
    op.t.key(Key::F7);
    ASSERT_SCREEN(op.t, op.shows("", station == 0 ? "Double Time" : "Salary"));
    EXPECT_FALSE(pay_type(first + 1).empty());
    EXPECT_FALSE(pay_type(first + 2).empty());
    // A typed number deletes at once.
    op.t.key(Key::F7);
    const int typed = station == 0 ? 12 : 11;
    op.t.type(std::to_string(typed));
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.t.wait_until([&] { return pay_type(typed).empty(); })) << station;
    ASSERT_SCREEN(op.t, op.at(kKey));
    EXPECT_FALSE(pay_type(first + 3).empty());
    ASSERT_SCREEN(op.t, op.back_to_bar());
    op.t.type("Q");
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "Select- Quit,Help"));
  }
}

TEST_F(PayTypes, ARecordBeingChangedIsHeldFromTheOtherStation) {
  install();
  // The second station starts once the first is up: a station's first start in a new
  // installation writes its working date into the shared configuration file.
  Operator first(*inst, 0);
  ASSERT_SCREEN(first.t, first.open_pay_types());
  Operator second(*inst, 1);
  ASSERT_SCREEN(second.t, second.open_pay_types());
  const std::string held = "0/6W-Record is in use at another station. Try again shortly.";

  ASSERT_SCREEN(first.t, first.action("Change"));
  ASSERT_SCREEN(first.t, first.enter("3", kDescription));
  ASSERT_SCREEN(second.t, second.action("Change"));
  ASSERT_SCREEN(second.t, second.refused("3", held, kKey));
  ASSERT_SCREEN(second.t, second.back_to_bar());
  ASSERT_SCREEN(second.t, second.action("View"));
  ASSERT_SCREEN(second.t, second.refused("3", held, kKey));
  ASSERT_SCREEN(second.t, second.shows("4", "Salary"));

  // Backing out of the first data step gives the record free.
  first.t.key(Key::Up);
  ASSERT_SCREEN(first.t, first.at(kKey));
  ASSERT_SCREEN(second.t, second.back_to_bar());
  ASSERT_SCREEN(second.t, second.action("Change"));
  ASSERT_SCREEN(second.t, second.enter("3", kDescription));
  EXPECT_SCREEN(second.t, second.t.row(5).find("Double Time") != std::string::npos);
  ASSERT_SCREEN(first.t, first.refused("3", held, kKey));
}

TEST_F(PayTypes, ClosingTheTerminalEndsTheStationAndFreesWhatItHeld) {
  install();
  // At the action bar, many times: the station always ends.
  for (int run = 0; run < 8; ++run) {
    Operator closing(*inst, run % 2);
    ASSERT_SCREEN(closing.t, closing.open_pay_types());
    closing.t.hang_up();
    EXPECT_NE(closing.t.wait_exit(5000), -1) << "run " << run;
  }
  // Holding a record for a change: it is free for the other station once the first is gone.
  Operator first(*inst, 0);
  ASSERT_SCREEN(first.t, first.open_pay_types());
  ASSERT_SCREEN(first.t, first.action("Change"));
  ASSERT_SCREEN(first.t, first.enter("3", kDescription));
  Operator second(*inst, 1);
  ASSERT_SCREEN(second.t, second.open_pay_types());
  first.t.hang_up();
  EXPECT_NE(first.t.wait_exit(5000), -1);
  ASSERT_SCREEN(second.t, second.action("Change"));
  ASSERT_SCREEN(second.t, second.enter("3", kDescription));
  EXPECT_SCREEN(second.t, second.t.row(5).find("Double Time") != std::string::npos);
}

TEST_F(PayTypes, TwoStationsAddingNeverTakeTheSameNumber) {
  install();
  Operator first(*inst, 0);
  ASSERT_SCREEN(first.t, first.open_pay_types());
  Operator second(*inst, 1);
  ASSERT_SCREEN(second.t, second.open_pay_types());

  ASSERT_SCREEN(first.t, first.action("Add"));
  ASSERT_SCREEN(first.t, first.enter("20", kDescription));
  ASSERT_SCREEN(second.t, second.action("Add"));
  ASSERT_SCREEN(second.t, second.refused("20", "0/6W-Record is in use at another station. Try again shortly.", kKey));
  ASSERT_SCREEN(second.t, second.enter("21", kDescription));
  ASSERT_SCREEN(first.t, first.fill_new("Station 0"));
  ASSERT_SCREEN(second.t, second.fill_new("Station 1"));
  ASSERT_SCREEN(first.t, first.confirm("Y"));
  ASSERT_SCREEN(second.t, second.confirm("Y"));
  ASSERT_SCREEN(second.t, second.refused("20", "0/103E-That number is already on file.", kKey));
  ASSERT_SCREEN(first.t, first.refused("21", "0/103E-That number is already on file.", kKey));

  EXPECT_EQ(pay_type(20)[112], "\"Station 0\"");
  EXPECT_EQ(pay_type(21)[112], "\"Station 1\"");
  EXPECT_EQ(pay_type(20)[358], "0");
  EXPECT_EQ(pay_type(21)[146], "\"N\"");
}

// An add whose record the disk cannot take (a file-size limit below it: a disk full to the
// program) says so at the write and leaves the file as it was, and the station that is the
// next to use the file adds the record once there is room.
TEST_F(PayTypes, AnAddTheDiskCannotTakeIsReportedAndLeavesTheFileAsItWas) {
  install();
  const std::string file = inst->root() + "/data/" + kPayTypes;
  const std::string before = platform_test::file_bytes(file);
  // Pay type 90 lies at byte 23040 of its file; the station starts under a limit below it.
  rlimit unlimited{};
  getrlimit(RLIMIT_FSIZE, &unlimited);
  rlimit limit = unlimited;
  limit.rlim_cur = 20480;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  auto full = std::make_unique<Operator>(*inst, 0);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
  ASSERT_SCREEN(full->t, full->open_pay_types());
  ASSERT_SCREEN(full->t, full->action("Add"));
  ASSERT_SCREEN(full->t, full->enter("90", kDescription));
  ASSERT_SCREEN(full->t, full->fill_new("No room"));
  ASSERT_SCREEN(full->t, full->t.wait_for_row(22, "ARE YOU SURE"));
  full->t.type("Y");
  full->t.key(Key::Return);
  ASSERT_SCREEN(full->t, full->t.wait_for("The disk is full while writing QPAY0105.DAT"));
  full->t.key(Key::Return);
  ASSERT_SCREEN(full->t, full->at(kKey));
  EXPECT_EQ(platform_test::file_bytes(file), before);
  full->t.hang_up();
  full->t.wait_exit(5000);
  full.reset();

  Operator op(*inst, 1);
  ASSERT_SCREEN(op.t, op.open_pay_types());
  ASSERT_SCREEN(op.t, op.action("Add"));
  ASSERT_SCREEN(op.t, op.enter("90", kDescription));
  ASSERT_SCREEN(op.t, op.fill_new("Room again"));
  ASSERT_SCREEN(op.t, op.confirm("Y"));
  EXPECT_EQ(pay_type(90)[112], "\"Room again\"");
}

TEST_F(PayTypes, EveryFieldAndTheActionBarHaveHelp) {
  install();
  Operator op(*inst, 0);
  ASSERT_SCREEN(op.t, op.open_pay_types());
  // F1 opens the text of the thing at hand; any key closes it and entry goes on there.
  auto help = [&](const std::string& title, Pos back) {
    op.t.key(Key::F1);
    if (!op.t.wait_for(title)) return false;
    op.t.type(" ");
    return op.t.wait_gone(title) && (back.row < 0 || op.at(back));
  };
  ASSERT_SCREEN(op.t, help("1  PAY TYPES", {-1, -1}));
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "Select- Quit,Add"));
  ASSERT_SCREEN(op.t, op.action("Change"));
  const struct {
    Pos field;
    const char* title;
  } fields[] = {
      {kKey, "PAY TYPE NUMBER"}, {kDescription, "DESCRIPTION"}, {kCode, "CODE LETTER"},
      {kRate, "RATE"}, {kPerHour, "PAID PER HOUR"}, {kTips, "TIPS PAY TYPE"},
      {kAnswer, "RATE PER HOUR / TIPS TO BE PAID"}, {kKind, "KIND"}, {kMandatory, "MANDATORY"},
      {deduction(1), "DEDUCTION TYPES"}, {deduction(2), "DEDUCTION TYPES"},
      {deduction(3), "DEDUCTION TYPES"}, {deduction(4), "DEDUCTION TYPES"},
      {deduction(5), "DEDUCTION TYPES"}, {kAbsence, "ABSENCE KIND"}, {kHours1, "DEFAULT HOURS 1"},
      {kFactor, "RATE FACTOR"}, {kHours2, "DEFAULT HOURS 2"}, {kAccount, "EXPENSE ACCOUNT"},
      {kHours3, "DEFAULT HOURS 3"}, {kTaxable, "TAXABLE"},
  };
  for (size_t i = 0; i < std::size(fields); ++i) {
    ASSERT_SCREEN(op.t, help(fields[i].title, fields[i].field)) << fields[i].title;
    if (i + 1 < std::size(fields)) {
      // Pay type 1 is the one changed; the rest is taken as it stands.
      ASSERT_SCREEN(op.t, op.enter(i == 0 ? "1" : "", fields[i + 1].field));
    }
  }
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "ARE YOU SURE"));
  op.t.type("N");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.at(kDescription));
}

}  // namespace
