// Workers' compensation and union codes as an operator sees them, in a fresh demo
// installation: the kind bar, codes and unions added, refused, found by a typed prefix,
// browsed to the end of their kind, changed and deleted; the first code of a company that has
// none; two stations adding one union; hour values as clock times; help on every field. What
// the screen shows is checked against the code file afterwards.
#include <string>
#include <vector>

#include "tests/e2e/maintenance_operator.h"

using e2e::Key;
using e2e::Operator;
using e2e::Pos;

namespace {

const char* const kCodes = "QPAY0109.DAT";
const char* const kProgram = "QPAY05:02.01:";
const std::string kKindBar = "Select- Quit,Workers' Comp.,Union:";
const std::string kActionBar = "Select- Quit,Add,Change,Delete,View,Turn Sure Off:";

// The fields of both kinds: the key, description and deduction type, then each hour value
// with the screens after it.
constexpr Pos kKey{4, 21}, kDescription{6, 21}, kDeductionType{7, 21}, kHours1{9, 21},
    kRate{10, 21}, kModifier{11, 21}, kHours2{13, 21}, kPremium{14, 21}, kState{15, 21},
    kHours3{17, 21}, kLimit{18, 21}, kPolicy{19, 21};
constexpr Pos kDues = kRate, kPension = kPremium, kWelfare = kLimit;
const std::vector<Pos> kWcAfterHours1 = {kRate, kModifier, kHours2, kPremium, kState,
                                         kHours3, kLimit, kPolicy};
const std::vector<Pos> kUnionAfterHours1 = {kDues, kHours2, kPension, kHours3, kWelfare};

class WcUnionCodes : public e2e::MaintenanceTest {
 protected:
  // How often `text` stands in the dump of a file of company 01.
  int count_in(const std::string& file, const std::string& text) const {
    std::string dump;
    inst->admin({"dump", inst->root() + "/data/" + file, "--dir", inst->root()}, &dump);
    int found = 0;
    for (size_t at = dump.find(text); at != std::string::npos; at = dump.find(text, at + 1))
      ++found;
    return found;
  }
  // The records of the code file whose code (field 241) reads `code`.
  int count_code(const std::string& code) const {
    return count_in(kCodes, "  241 \"" + code + "\"\n");
  }
};

// At the kind bar: picks the kind; true at its action bar.
bool pick_kind(Operator& op, const std::string& kind) {
  return op.bar(kKindBar) && op.choose(kind, {-1, -1}) && op.bar(kActionBar);
}
// Opens program 5 and the kind; true at the action bar.
bool open_kind(Operator& op, const std::string& kind) {
  return op.open(5, kKindBar) && pick_kind(op, kind);
}
// From the key field of an action back to the kind bar.
bool back_to_kinds(Operator& op) {
  if (!op.back_to(kActionBar)) return false;
  op.t.type("Q");
  op.t.key(Key::Return);
  return op.bar(kKindBar);
}

// Shows a code in selection; true when the description reads `description` and the key
// field is entered again.
bool shows(Operator& op, const std::string& key, const std::string& description) {
  return op.select(key, kDescription.row, description) && op.at(kKey);
}

// RTN on an empty key, again and again: true when the codes come in the order of
// `descriptions`, then message 5, then the first again.
bool browses(Operator& op, const std::vector<std::string>& descriptions) {
  for (const std::string& description : descriptions)
    if (!shows(op, "", description)) return false;
  return op.refused("", "0/5I-End of file reached.", kKey) &&
         op.t.row(kDescription.row).find(descriptions.back()) == std::string::npos &&
         shows(op, "", descriptions.front());
}

TEST_F(WcUnionCodes, WorkersCompCodesAreAddedFoundBrowsedChangedAndDeleted) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, open_kind(op, "Workers' Comp."));
  EXPECT_SCREEN(op.t, op.t.row(2).find("(Deduction Types 1 to 99)") != std::string::npos);

  // Add: blank, a union's mark and a code on file are refused at the key.
  ASSERT_SCREEN(op.t, op.choose("Add", kKey));
  ASSERT_SCREEN(op.t, op.refused("", "0/62E-Invalid entry.", kKey));
  ASSERT_SCREEN(op.t, op.refused("~~~1", "0/62E-Invalid entry.", kKey));
  ASSERT_SCREEN(op.t, op.refused("8810", "0/100E-Already on file.", kKey));
  ASSERT_SCREEN(op.t, op.enter("9015", kDescription));
  ASSERT_SCREEN(op.t, op.enter("Janitorial", kDeductionType));
  // The deduction type is one of the file's: 1 up to its capacity.
  ASSERT_SCREEN(op.t, op.refused("0", "76/62E-Invalid entry.", kDeductionType));
  ASSERT_SCREEN(op.t, op.refused("100", "76/62E-Invalid entry.", kDeductionType));
  ASSERT_SCREEN(op.t, op.enter("9", kHours1));
  ASSERT_SCREEN(op.t, op.enter("40", kRate));
  EXPECT_SCREEN(op.t, op.field(kHours1, 12) == "40.0000");
  ASSERT_SCREEN(op.t, op.enter("2.75", kModifier));
  ASSERT_SCREEN(op.t, op.enter("1.05", kHours2));
  ASSERT_SCREEN(op.t, op.enter("45", kPremium));
  // A new code has the overtime premium excluded; the field takes E or I only.
  EXPECT_SCREEN(op.t, op.t.text(kPremium.row, kPremium.col, 1) == "E");
  ASSERT_SCREEN(op.t, op.refused("X", "76/62E-Invalid entry.", kPremium));
  ASSERT_SCREEN(op.t, op.enter("I", kState));
  ASSERT_SCREEN(op.t, op.enter("OH", kHours3));
  // Back up from the third value through the screens of the second.
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kState));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kPremium));
  ASSERT_SCREEN(op.t, op.walk({kState, kHours3}));
  ASSERT_SCREEN(op.t, op.enter("50", kLimit));
  ASSERT_SCREEN(op.t, op.enter("", kPolicy));
  op.t.type("WC-1");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  EXPECT_SCREEN(op.t, op.t.row(kDescription.row).find("Janitorial") == std::string::npos);
  std::map<int, std::string> added = record(kCodes, 8);
  EXPECT_EQ(added[241], "\"9015\"");
  EXPECT_EQ(added[242], "\"Janitorial\"");
  EXPECT_EQ(added[259], "9");
  EXPECT_EQ(added[247], "40");
  EXPECT_EQ(added[251], "45");
  EXPECT_EQ(added[255], "50");
  EXPECT_EQ(added[244], "2.75");
  EXPECT_EQ(added[246], "\"I\"");
  EXPECT_EQ(added[248], "\"WC-1\"");
  EXPECT_EQ(added[351], "0");

  // View: a blank key browses in code order and stops before the unions; the first
  // characters find the first code that begins with them.
  ASSERT_SCREEN(op.t, op.back_to(kActionBar));
  ASSERT_SCREEN(op.t, op.choose("View", kKey));
  ASSERT_SCREEN(op.t, browses(op, {"Machine Shop", "Carpentry", "Outside Sales",
                                   "Clerical Office", "Janitorial"}));
  ASSERT_SCREEN(op.t, shows(op, "88", "Clerical Office"));
  EXPECT_SCREEN(op.t, op.t.text(kKey.row, kKey.col, 4) == "8810");
  ASSERT_SCREEN(op.t, shows(op, "", "Janitorial"));
  ASSERT_SCREEN(op.t, op.refused("77", "0/33E-Not on file.", kKey));
  // A union's mark typed here finds no workers' compensation code.
  ASSERT_SCREEN(op.t, op.refused("~~~", "0/33E-Not on file.", kKey));

  // Change the hours of 8810, found by its prefix.
  ASSERT_SCREEN(op.t, op.back_to(kActionBar));
  ASSERT_SCREEN(op.t, op.choose("Change", kKey));
  ASSERT_SCREEN(op.t, op.enter("88", kDescription));
  EXPECT_SCREEN(op.t, op.field(kHours1, 12) == "40.0000");
  ASSERT_SCREEN(op.t, op.walk({kDeductionType, kHours1}));
  ASSERT_SCREEN(op.t, op.enter("37.5", kRate));
  ASSERT_SCREEN(op.t, op.walk({kWcAfterHours1.begin() + 1, kWcAfterHours1.end()}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  EXPECT_EQ(record(kCodes, 1)[247], "37.5");
  EXPECT_EQ(record(kCodes, 1)[241], "\"8810\"");

  // Delete 9015 with the authorization; then it is not on file.
  ASSERT_SCREEN(op.t, op.back_to(kActionBar));
  ASSERT_SCREEN(op.t, op.delete_with("4321", kKey));
  ASSERT_SCREEN(op.t, op.select("9015", kDescription.row, "Janitorial"));
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  EXPECT_EQ(count_code("9015"), 0);
  ASSERT_SCREEN(op.t, op.refused("9015", "0/33E-Not on file.", kKey));
}

// With sure off a code reached by browsing is only shown: RTN on it deletes it, a blank
// entry browses on; a typed code deletes at once. A code that finds nothing shows no values.
TEST_F(WcUnionCodes, WithSureOffABrowsedCodeIsShownBeforeRtnDeletesIt) {
  install();
  for (int station : {0, 1}) {
    Operator op(*inst, station, kProgram);
    ASSERT_SCREEN(op.t, open_kind(op, "Workers' Comp.")) << station;
    op.t.type("T");
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.bar("Select- Quit,Add,Change,Delete,View,Turn Sure On:"));
    ASSERT_SCREEN(op.t, op.delete_with("4321", kKey));
    // Station 0 finds the demo codes 3632, 5403, 8742 and 8810; station 1 what is left.
    const std::string first = station == 0 ? "3632" : "5403";
    ASSERT_SCREEN(op.t, shows(op, "", station == 0 ? "Machine Shop" : "Carpentry"));
    EXPECT_EQ(count_code(first), 1);
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.t.wait_until([&] { return count_code(first) == 0; })) << station;
    ASSERT_SCREEN(op.t, op.at(kKey));
    ASSERT_SCREEN(op.t, shows(op, "", station == 0 ? "Carpentry" : "Outside Sales"));
    op.t.key(Key::F7);
    if (station == 1) {
      ASSERT_SCREEN(op.t, op.refused("", "0/5I-End of file reached.", kKey));
      EXPECT_EQ(count_code("8742"), 1);
      continue;
    }
    ASSERT_SCREEN(op.t, shows(op, "", "Outside Sales"));
    EXPECT_EQ(count_code("5403"), 1);
    ASSERT_SCREEN(op.t, op.refused("77", "0/33E-Not on file.", kKey));
    EXPECT_SCREEN(op.t, op.field(kDescription, 20).empty());
    EXPECT_SCREEN(op.t, op.field(kHours1, 12).empty());
    op.t.key(Key::F7);
    op.t.type("8810");
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.t.wait_until([&] { return count_code("8810") == 0; }));
    ASSERT_SCREEN(op.t, op.at(kKey));
  }
}

TEST_F(WcUnionCodes, UnionsAreNumbersOneTo255ShownAsTheirNumber) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, open_kind(op, "Union"));
  EXPECT_SCREEN(op.t, op.t.row(2).find("Union Codes") == 0);
  EXPECT_SCREEN(op.t, op.t.row(2).find("(Deduction Types 1 to 99)") != std::string::npos);

  ASSERT_SCREEN(op.t, op.choose("Add", kKey));
  for (const char* refused : {"256", "0", "abc", "7a", ""})
    ASSERT_SCREEN(op.t, op.refused(refused, "0/62E-Invalid entry.", kKey)) << refused;
  ASSERT_SCREEN(op.t, op.refused("1", "0/100E-Already on file.", kKey));
  ASSERT_SCREEN(op.t, op.enter("7", kDescription));
  EXPECT_SCREEN(op.t, op.t.text(kKey.row, kKey.col, 3) == "  7");
  ASSERT_SCREEN(op.t, op.enter("Painters Local 7", kDeductionType));
  ASSERT_SCREEN(op.t, op.enter("5", kHours1));
  ASSERT_SCREEN(op.t, op.enter("37.5", kDues));
  ASSERT_SCREEN(op.t, op.enter("0.4", kHours2));
  // A union has no extra screens: back from the second value to the dues.
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kDues));
  ASSERT_SCREEN(op.t, op.walk({kHours2}));
  ASSERT_SCREEN(op.t, op.enter("40", kPension));
  ASSERT_SCREEN(op.t, op.enter("3", kHours3));
  ASSERT_SCREEN(op.t, op.enter("100", kWelfare));
  op.t.type("4");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  std::map<int, std::string> added = record(kCodes, 8);
  EXPECT_EQ(added[241], "\"~~~007\"");
  EXPECT_EQ(added[242], "\"Painters Local 7\"");
  EXPECT_EQ(added[247], "37.5");
  EXPECT_EQ(added[252], "3");
  EXPECT_EQ(added[351], "1");   // marked as a union, as employees' unions must be

  // 255 is the highest union.
  ASSERT_SCREEN(op.t, op.enter("255", kDescription));
  ASSERT_SCREEN(op.t, op.enter("Local 255", kDeductionType));
  ASSERT_SCREEN(op.t, op.enter("5", kHours1));
  ASSERT_SCREEN(op.t, op.walk(kUnionAfterHours1));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  EXPECT_EQ(count_code("~~~255"), 1);

  // Browsing goes through the unions by number and, after message 5, starts again at the
  // first union (not at the message again).
  ASSERT_SCREEN(op.t, op.back_to(kActionBar));
  ASSERT_SCREEN(op.t, op.choose("View", kKey));
  ASSERT_SCREEN(op.t, browses(op, {"Carpenters Local 1", "Painters Local 7",
                                   "Machinists Local 12", "Teamsters Local 100", "Local 255"}));
  ASSERT_SCREEN(op.t, shows(op, "12", "Machinists Local 12"));
  EXPECT_SCREEN(op.t, op.t.text(kKey.row, kKey.col, 3) == "12·");
  ASSERT_SCREEN(op.t, shows(op, "", "Teamsters Local 100"));
  ASSERT_SCREEN(op.t, op.refused("13", "0/33E-Not on file.", kKey));
  ASSERT_SCREEN(op.t, op.refused("256", "0/62E-Invalid entry.", kKey));

  // Quit on the action bar returns to the kind bar.
  ASSERT_SCREEN(op.t, back_to_kinds(op));
  EXPECT_SCREEN(op.t, op.t.row(2).find("Workers' Compensation and Union Codes") == 0);
  EXPECT_SCREEN(op.t, op.t.row(2).find("(Deduction Types 1 to 99)") != std::string::npos);
}

// F6 at both stations: the workers' compensation codes are listed without the unions that
// share their file (F1 tells the list's keys), the unions alone by number, and the deduction type of either from the
// deduction types; a code picked is the code selected, and in Add one on file is refused.
class CodeLookUps : public WcUnionCodes, public ::testing::WithParamInterface<int> {};

TEST_P(CodeLookUps, ListTheirKindAndTheDeductionTypes) {
  install();
  Operator op(*inst, GetParam(), kProgram);
  ASSERT_SCREEN(op.t, open_kind(op, "Workers' Comp."));
  ASSERT_SCREEN(op.t, op.choose("Change", kKey));
  ASSERT_SCREEN(op.t, op.lists({"3632    Machine Shop", "5403    Carpentry", "8742", "8810"}));
  EXPECT_SCREEN(op.t, !op.t.contains("Carpenters") && !op.t.contains("~~~"));
  // F1 explains the list, which stays open.
  ASSERT_SCREEN(op.t, op.help("THE LOOK-UP LIST", {-1, -1}));
  EXPECT_SCREEN(op.t, op.t.wait_until([&] {
    return op.t.contains("<RTN>=Select") && op.t.contains("5403    Carpentry");
  }));
  ASSERT_SCREEN(op.t, op.quits_list(kKey));
  ASSERT_SCREEN(op.t, op.lists({"3632"}));
  ASSERT_SCREEN(op.t, op.picks("", 1, kKey, "5403", 6));
  ASSERT_SCREEN(op.t, op.select("", kDescription.row, "Carpentry"));
  ASSERT_SCREEN(op.t, op.enter("", kDeductionType));
  // The list starts at the deduction type the code names.
  ASSERT_SCREEN(op.t, op.lists({"9     Workers' Compensation", "10    Credit Union Savings"}));
  ASSERT_SCREEN(op.t, op.picks("", 1, kDeductionType, "10", 3));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kDescription));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kKey));
  ASSERT_SCREEN(op.t, back_to_kinds(op));

  ASSERT_SCREEN(op.t, pick_kind(op, "Union"));
  ASSERT_SCREEN(op.t, op.choose("Change", kKey));
  ASSERT_SCREEN(op.t, op.lists({"001   Carpenters Local 1", "012   Machinists Local 12",
                                "100   Teamsters Local 100"}));
  EXPECT_SCREEN(op.t, !op.t.contains("Machine Shop"));
  ASSERT_SCREEN(op.t, op.picks("", 2, kKey, "100", 3));
  ASSERT_SCREEN(op.t, op.select("", kDescription.row, "Teamsters Local 100"));
  ASSERT_SCREEN(op.t, op.at(kDescription));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kKey));
  ASSERT_SCREEN(op.t, op.back_to(kActionBar));
  ASSERT_SCREEN(op.t, op.choose("Add", kKey));
  ASSERT_SCREEN(op.t, op.lists({"001"}));
  ASSERT_SCREEN(op.t, op.picks("12", 0, kKey, "12", 3));
  ASSERT_SCREEN(op.t, op.refused("", "0/100E-Already on file.", kKey));
}

INSTANTIATE_TEST_SUITE_P(Stations, CodeLookUps, ::testing::Values(0, 1),
                         e2e::station_name);

TEST_F(WcUnionCodes, ACompanyWithoutCodesGetsItsFirst) {
  install();
  std::string output;
  ASSERT_EQ(inst->admin({"company", "add", "02", "Empty Company", "--dir", inst->root()},
                        &output), 0) << output;
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.company("02", "Empty Company"));
  ASSERT_SCREEN(op.t, open_kind(op, "Workers' Comp."));
  // An empty file ends a browse and finds nothing, as any file does.
  ASSERT_SCREEN(op.t, op.choose("View", kKey));
  ASSERT_SCREEN(op.t, op.refused("", "0/5I-End of file reached.", kKey));
  ASSERT_SCREEN(op.t, op.refused("88", "0/33E-Not on file.", kKey));
  ASSERT_SCREEN(op.t, op.back_to(kActionBar));
  ASSERT_SCREEN(op.t, op.choose("Add", kKey));
  ASSERT_SCREEN(op.t, op.enter("8810", kDescription));
  ASSERT_SCREEN(op.t, op.enter("Clerical", kDeductionType));
  ASSERT_SCREEN(op.t, op.enter("1", kHours1));
  ASSERT_SCREEN(op.t, op.walk(kWcAfterHours1));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  EXPECT_EQ(inst->record("QPAY0209.DAT", 1)[241], "\"8810\"");

  // Its first unions, then the browse over them.
  ASSERT_SCREEN(op.t, back_to_kinds(op));
  ASSERT_SCREEN(op.t, pick_kind(op, "Union"));
  ASSERT_SCREEN(op.t, op.choose("View", kKey));
  ASSERT_SCREEN(op.t, op.refused("", "0/5I-End of file reached.", kKey));
  ASSERT_SCREEN(op.t, op.back_to(kActionBar));
  ASSERT_SCREEN(op.t, op.choose("Add", kKey));
  for (const char* number : {"255", "1", "7"}) {
    ASSERT_SCREEN(op.t, op.enter(number, kDescription)) << number;
    ASSERT_SCREEN(op.t, op.enter(std::string("Local ") + number, kDeductionType));
    ASSERT_SCREEN(op.t, op.enter("1", kHours1));
    ASSERT_SCREEN(op.t, op.walk(kUnionAfterHours1));
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  }
  ASSERT_SCREEN(op.t, op.back_to(kActionBar));
  ASSERT_SCREEN(op.t, op.choose("View", kKey));
  ASSERT_SCREEN(op.t, browses(op, {"Local 1", "Local 7", "Local 255"}));
}

TEST_F(WcUnionCodes, TwoStationsAddingOneUnionWriteItOnce) {
  install();
  // The second station starts once the first is up: a station's first start in a new
  // installation writes its working date into the shared configuration file.
  Operator first(*inst, 0, kProgram);
  ASSERT_SCREEN(first.t, open_kind(first, "Union"));
  Operator second(*inst, 1, kProgram);
  ASSERT_SCREEN(second.t, open_kind(second, "Union"));
  for (Operator* op : {&first, &second}) {
    ASSERT_SCREEN(op->t, op->choose("Add", kKey));
    ASSERT_SCREEN(op->t, op->enter("9", kDescription));
    ASSERT_SCREEN(op->t, op->enter(op == &first ? "Station 0" : "Station 1", kDeductionType));
    ASSERT_SCREEN(op->t, op->enter("5", kHours1));
    ASSERT_SCREEN(op->t, op->walk(kUnionAfterHours1));
    op->t.key(Key::Return);
    ASSERT_SCREEN(op->t, op->t.wait_for_row(22, "ARE YOU SURE"));
  }
  first.t.type("Y");
  first.t.key(Key::Return);
  ASSERT_SCREEN(first.t, first.t.wait_gone("ARE YOU SURE") && first.at(kKey));
  // The second station's add finds the union under the header locks and writes nothing.
  second.t.type("Y");
  second.t.key(Key::Return);
  ASSERT_SCREEN(second.t, second.t.wait_for_row(23, std::string(kProgram) + "0/100E-Already on file."));
  ASSERT_SCREEN(second.t, second.at(kKey));
  EXPECT_EQ(count_code("~~~009"), 1);
  EXPECT_EQ(count_in("QPAY0110.DAT", "key \"~~~009\""), 1);
}

TEST_F(WcUnionCodes, HoursHeldAsMinutesAreEnteredAsClockTimes) {
  install(e2e::hours_as_minutes);
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, open_kind(op, "Workers' Comp."));
  ASSERT_SCREEN(op.t, op.choose("Change", kKey));
  ASSERT_SCREEN(op.t, op.enter("8810", kDescription));
  EXPECT_SCREEN(op.t, op.field(kHours1, 12) == "40:00");
  ASSERT_SCREEN(op.t, op.walk({kDeductionType, kHours1}));
  // The storage form reaches the editor without its leading blanks; a shorter time typed over
  // it and left with Down keeps the rest behind it, which is then no time at all.
  EXPECT_SCREEN(op.t, op.t.text(kHours1.row, kHours1.col, 6) == "40:00·");
  const size_t mark = op.t.bytes_received();
  op.t.type("7:3");
  op.t.key(Key::Down);
  ASSERT_SCREEN(op.t, op.t.wait_until([&] {
    return op.t.raw().find('\a', mark) != std::string::npos &&
           op.t.row(23).find(std::string(kProgram) + "0/62E-Invalid entry.") != std::string::npos;
  }));
  ASSERT_SCREEN(op.t, op.at(kHours1));
  ASSERT_SCREEN(op.t, op.enter("7:30", kRate));
  EXPECT_SCREEN(op.t, op.field(kHours1, 12) == "7:30");
  // Typed over with a shorter time and left with Down, the old text behind it stays, and
  // nothing of it in front: 7:3 over 7:30 is 7:30 again.
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kHours1));
  EXPECT_SCREEN(op.t, op.t.text(kHours1.row, kHours1.col, 5) == "7:30·");
  op.t.type("7:3");
  op.t.key(Key::Down);
  ASSERT_SCREEN(op.t, op.at(kRate));
  EXPECT_SCREEN(op.t, op.field(kHours1, 12) == "7:30");
  ASSERT_SCREEN(op.t, op.walk({kModifier, kHours2}));
  ASSERT_SCREEN(op.t, op.enter("1:90", kPremium));
  EXPECT_SCREEN(op.t, op.field(kHours2, 12) == "2:30");
  ASSERT_SCREEN(op.t, op.walk({kState, kHours3, kLimit, kPolicy}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  EXPECT_EQ(record(kCodes, 1)[247], "7.3");
  EXPECT_EQ(record(kCodes, 1)[251], "2.3");
}

TEST_F(WcUnionCodes, EveryFieldOfBothKindsHasHelp) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(5, kKindBar));
  ASSERT_SCREEN(op.t, op.help("5  WORKERS' COMPENSATION / UNION CODES", {-1, -1}));
  const struct Kind {
    const char* name;
    const char* key;   // a code on file
    std::vector<std::pair<Pos, std::string>> fields;
  } kinds[] = {
      {"Workers' Comp.", "8810",
       {{kKey, "WORKERS' COMP. CODE"}, {kDescription, "DESCRIPTION"},
        {kDeductionType, "DEDUCTION TYPE"}, {kHours1, "STANDARD HOURS"},
        {kRate, "RATE PER $100 WAGES"}, {kModifier, "EXPERIENCE MODIFIER"},
        {kHours2, "OVERTIME AFTER"}, {kPremium, "OVERTIME PREMIUM"}, {kState, "STATE"},
        {kHours3, "MAXIMUM HOURS"}, {kLimit, "ANNUAL WAGE LIMIT"},
        {kPolicy, "POLICY NUMBER"}}},
      {"Union", "1",
       {{kKey, "UNION NUMBER"}, {kDescription, "LOCAL NAME"},
        {kDeductionType, "DEDUCTION TYPE"}, {kHours1, "STANDARD HOURS"},
        {kDues, "DUES PER HOUR"}, {kHours2, "OVERTIME AFTER"}, {kPension, "PENSION PER HOUR"},
        {kHours3, "BENEFIT MINIMUM"}, {kWelfare, "WELFARE PER HOUR"}}},
  };
  for (const Kind& kind : kinds) {
    ASSERT_SCREEN(op.t, pick_kind(op, kind.name));
    ASSERT_SCREEN(op.t, op.choose("Change", kKey));
    ASSERT_SCREEN(op.t, op.help_on_each(kind.fields, kind.key));
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.confirm("N", kDescription));
    op.t.key(Key::Up);
    ASSERT_SCREEN(op.t, op.at(kKey));
    ASSERT_SCREEN(op.t, back_to_kinds(op));
  }
}

}  // namespace
