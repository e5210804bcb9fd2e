// The pay type list as a clerk prints it from the demo company: program 7 from the module
// menu, its format, range and subtotal points, and each device: a disk file (compared with
// the expected texts kept beside this test), a printer command, the terminal's auxiliary
// port, the screen with its pauses and the stops of a print; a company's own layouts,
// one too large for the memory pool, and hours held as hours.minutes.
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/installation_fixture.h"
#include "tests/e2e/list_clerk.h"

using e2e::as_text;
using e2e::Env;
using e2e::expected;
using e2e::Installation;
using e2e::Key;
using e2e::kDelete;
using e2e::kDevice;
using e2e::kFileName;
using e2e::kFormat;
using e2e::kFrom;
using e2e::kPrinterNumber;
using e2e::kTo;
using e2e::point;
using e2e::read_text;
using e2e::replace_first;

namespace {

const char* const kBar = e2e::kListBar;

// A clerk at the pay type list.
class Clerk : public e2e::ListClerk {
 public:
  Clerk(const Installation& inst, int station, const Env& extra = {})
      : ListClerk(inst, station, e2e::kPayTypeList, extra) {}
  // Print, the format offered, the whole range, the subtotal points (ended with Q): true at
  // the device question.
  bool select(const std::vector<std::string>& points) { return ListClerk::select(e2e::with_points(points)); }
};

class PayTypeList : public ::testing::Test {
 protected:
  void install(const std::function<void(const std::string&)>& edit = {}) {
    inst = std::make_unique<Installation>(edit);
    ASSERT_TRUE(inst->ready()) << inst->error();
  }
  std::string data(const std::string& name) const { return inst->root() + "/data/" + name; }
  // A company copy of the default layouts compiled from `source` for company 01.
  void company_layout(const std::string& source) {
    const std::string path = inst->root() + "/company.lay";
    std::ofstream(path) << source;
    std::string out;
    ASSERT_EQ(inst->admin({"layout", "--dir", inst->root(), "--company", "01", path}, &out), 0) << out;
  }
  // The default layout's source with its page length changed (and more, by `edit`).
  static std::string short_forms(const std::function<void(std::string&)>& edit = {}) {
    std::string text = read_text(std::string(std::getenv("QPAY_SOURCE")) + "/data/layouts/QPAY07.lay");
    const std::string page = "length 66 foot 6";
    text.replace(text.find(page), page.size(), "length 24 foot 2");
    if (edit) edit(text);
    return text;
  }
  std::unique_ptr<Installation> inst;
};

TEST_F(PayTypeList, PrintsToAFileAsExpected) {
  install();
  Clerk clerk(*inst, 0);
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  ASSERT_SCREEN(clerk.t, clerk.select({"3", "7", "50"}));
  ASSERT_SCREEN(clerk.t, clerk.to_file(data("list.txt")));
  const std::string file = read_text(data("LIST.TXT"));
  // Every line is the layout's 80 columns and CR LF; the page is completed to 66 lines.
  size_t lines = 0;
  for (size_t at = 0; at < file.size(); at += 82, ++lines)
    ASSERT_EQ(file.compare(at + 80, 2, "\r\n"), 0) << "line " << lines + 1;
  EXPECT_EQ(lines, 66u);
  EXPECT_EQ(as_text(file), expected("pay_type_list.txt"));
}

TEST_F(PayTypeList, AnEmptyRangePrintsThePageStructureOnly) {
  install();
  Clerk clerk(*inst, 1);
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  // First above last: no page is started, so no heading and no grand totals either.
  ASSERT_SCREEN(clerk.t, clerk.ListClerk::select(e2e::with_range("5", "4")));
  ASSERT_SCREEN(clerk.t, clerk.to_file(data("EMPTY.TXT")));
  EXPECT_TRUE(std::ifstream(data("EMPTY.TXT")).good()) << "the file is made";
  EXPECT_EQ(read_text(data("EMPTY.TXT")), "");
}

TEST_F(PayTypeList, CompanyLayoutsPageShortFormsAlsoFromDisk) {
  install();
  // The company's own copy: pages of 24 lines, and band 2 shows the pay type number a second
  // time: two fields with one number print one value.
  const std::string forms = short_forms([](std::string& text) {
    const std::string second = "02:            @h1";
    text.replace(text.find(second), second.size(), "02:     @n2__  @h1");
    text.replace(text.find("field h1 var 5"), 0, "field n2 var 1 type D dec 0 nosign\n");
  });
  company_layout(forms);
  Clerk clerk(*inst, 1);
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  ASSERT_SCREEN(clerk.t, clerk.select({"7"}));
  ASSERT_SCREEN(clerk.t, clerk.to_file(data("short.txt")));
  const std::string in_memory = as_text(read_text(data("SHORT.TXT")));
  EXPECT_EQ(in_memory, expected("pay_type_list_short.txt"));

  // The same layouts with a band of 1,800 items that no list prints: its item table does not
  // fit the pool, so the items are read from the file band by band, printing the same.
  std::string large = forms + "\nband 9\n";
  for (int line = 1; line <= 90; ++line) {
    char painted[96];
    std::snprintf(painted, sizeof painted, "%02d:", line);
    large += painted;
    for (int k = 0; k < 20; ++k) large += k == 0 ? "x" : "   x";
    large += "\n";
  }
  company_layout(large);
  ASSERT_SCREEN(clerk.t, clerk.select({"7"}));
  ASSERT_SCREEN(clerk.t, clerk.to_file(data("large.txt")));
  EXPECT_EQ(as_text(read_text(data("LARGE.TXT"))), in_memory);
}

TEST_F(PayTypeList, PrintsToAPrinterCommandPlainAndCompressed) {
  install();
  Clerk clerk(*inst, 0, {{"LPT1", "|cat >> " + data("lpt1.out")}, {"LPT2", "|cat > " + data("lpt2.out")}});
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  ASSERT_SCREEN(clerk.t, clerk.select({"3", "7", "50"}));
  ASSERT_SCREEN(clerk.t, clerk.to_printer("P", "1"));
  // A printer gets the file's text with blank lines empty.
  const std::string printed = read_text(data("lpt1.out"));
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(line == "\r" || line.find_first_not_of(" \r") != std::string::npos) << "a line of blanks";
  EXPECT_EQ(as_text(printed), expected("pay_type_list.txt"));

  // Compressed print on printer 2 (an ESC/P printer): SI before the list, DC2 after it.
  ASSERT_SCREEN(clerk.t, clerk.select({"3", "7", "50"}));
  ASSERT_SCREEN(clerk.t, clerk.to_printer("C", "2"));
  const std::string compressed = read_text(data("lpt2.out"));
  ASSERT_GT(compressed.size(), 2u);
  EXPECT_EQ(compressed.front(), '\x0f');
  EXPECT_EQ(compressed.back(), '\x12');
  EXPECT_EQ(as_text(compressed.substr(1, compressed.size() - 2)), expected("pay_type_list.txt"));

  // LPT3 names nothing: the message says how to set a printer, and the device is asked again.
  ASSERT_SCREEN(clerk.t, clerk.select({}));
  ASSERT_SCREEN(clerk.t, clerk.enter("P", kPrinterNumber));
  clerk.t.type("3");
  clerk.t.key(Key::Return);
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for("Printer LPT3 is not set up."));
  ASSERT_SCREEN(clerk.t, clerk.t.contains("LPT1=/dev/usb/lp0, LPT1=/path/file or LPT1='|lp -d office'."));
  clerk.t.key(Key::Return);
  ASSERT_SCREEN(clerk.t, clerk.at(kDevice));
}

TEST_F(PayTypeList, PrintsToTheAuxPortOfTheTerminal) {
  install();
  Clerk clerk(*inst, 1);
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  ASSERT_SCREEN(clerk.t, clerk.select({"3", "7", "50"}));
  clerk.t.type("A");
  clerk.t.key(Key::Return);
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for_row(22, kBar));
  EXPECT_EQ(as_text(clerk.t.printed()), expected("pay_type_list.txt"));
  // The PC console has no auxiliary port.
  Clerk pc(*inst, 0);
  ASSERT_SCREEN(pc.t, pc.open_list());
  ASSERT_SCREEN(pc.t, pc.select({}));
  pc.t.type("A");
  pc.t.key(Key::Return);
  ASSERT_SCREEN(pc.t, pc.t.wait_for_row(23, "This station has no auxiliary printer port."));
  ASSERT_SCREEN(pc.t, pc.at(kDevice));
}

TEST_F(PayTypeList, OnTheScreenWithPausesAndStops) {
  install();
  Clerk clerk(*inst, 1);
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  ASSERT_SCREEN(clerk.t, clerk.select({}));
  clerk.t.type("S");
  clerk.t.key(Key::Return);
  // 20 lines, then the question; the heading's first line at the top.
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for("Please Enter RTN To Continue:"));
  EXPECT_SCREEN(clerk.t, clerk.t.row(0).find("03.15.26  01  Solvanter Demo Manufacturing") == 0);
  EXPECT_SCREEN(clerk.t, clerk.t.row(20).find("Please Enter RTN To Continue:") == 0);
  clerk.t.key(Key::Return);
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for("Total Hours Posted"));
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for("Please Enter RTN To Continue:"));
  clerk.t.key(Key::Return);
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for_row(22, kBar));
  EXPECT_SCREEN(clerk.t, clerk.t.row(0).find("Solvanter+ Grande") == 0) << "the header again";

  // S while it prints stops it; Abort Print deletes the station's work file and brings
  // the list's own bar back.
  std::ofstream(data("QPAY01WK.DAT")) << "work";
  ASSERT_SCREEN(clerk.t, clerk.select({}));
  // The s comes with the device's RTN, so that it waits before the first line is written.
  clerk.t.type("S\rs");
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for("Select- Continue,Abort Print,Module Menu:"));
  clerk.t.type("x");
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for("Invalid Entry - Try Again."));
  clerk.t.type("A");
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for("Please Enter RTN To Continue:"));
  clerk.t.key(Key::Return);
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for_row(22, kBar));
  EXPECT_EQ(read_text(data("QPAY01WK.DAT")), "") << "the work file is gone";
  EXPECT_FALSE(std::ifstream(data("QPAY01WK.DAT")).good());

  // Module Menu ends the list for the module menu.
  ASSERT_SCREEN(clerk.t, clerk.select({}));
  clerk.t.type("S\rs");
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for("Select- Continue,Abort Print,Module Menu:"));
  clerk.t.type("M");
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for("Please Enter RTN To Continue:"));
  clerk.t.key(Key::Return);
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for_row(22, "Select- Quit,Help"));
}

TEST_F(PayTypeList, HoursHeldAsHoursMinutesAddUpAsClockTimes) {
  install([](const std::string& dir) {
    // Hours held as hours.minutes and shown as hh:mm; Regular Hourly 7:30, Salary 0:45.
    replace_first(dir + "/companies.company", "header 01 26 0", "header 01 26 1");
    replace_first(dir + "/companies.company", "header 01 27 0", "header 01 27 1");
    replace_first(dir + "/demo/qpay01.demo", "  131 40", "  131 7.30");
    replace_first(dir + "/demo/qpay01.demo", "  131 40", "  131 0.45");
  });
  Clerk clerk(*inst, 0);
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  ASSERT_SCREEN(clerk.t, clerk.select({"4"}));
  ASSERT_SCREEN(clerk.t, clerk.to_file(data("hours.txt")));
  const std::string text = as_text(read_text(data("HOURS.TXT")));
  EXPECT_NE(text.find("\n                   7:30         0:00         0:00\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n                   0:45         0:00         0:00\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  Subtotal         8:15         0:00         0:00\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  Total           16:15         0:00         0:00\n"), std::string::npos) << text;
}

TEST_F(PayTypeList, AnExistingFileIsEmptiedOnlyWhenTheClerkSaysSo) {
  install();
  std::ofstream(data("OLD.TXT")) << "the old text\r\n";
  Clerk clerk(*inst, 1);
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  ASSERT_SCREEN(clerk.t, clerk.select({"3", "7", "50"}));
  ASSERT_SCREEN(clerk.t, clerk.enter("F", kFileName));
  ASSERT_SCREEN(clerk.t, clerk.enter(data("old.txt"), kDelete));
  EXPECT_SCREEN(clerk.t, clerk.t.row(22).find("File already exists - Delete") == 0);
  ASSERT_SCREEN(clerk.t, clerk.enter("N", kFileName));
  EXPECT_EQ(read_text(data("OLD.TXT")), "the old text\r\n");
  // Up goes back to the device; then the same file again, and Y.
  clerk.t.key(Key::Up);
  ASSERT_SCREEN(clerk.t, clerk.at(kDevice));
  ASSERT_SCREEN(clerk.t, clerk.enter("F", kFileName));
  ASSERT_SCREEN(clerk.t, clerk.enter(data("old.txt"), kDelete));
  clerk.t.type("Y");
  clerk.t.key(Key::Return);
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for_row(22, kBar));
  EXPECT_EQ(as_text(read_text(data("OLD.TXT"))), expected("pay_type_list.txt"));
}

TEST_F(PayTypeList, BackingUpThroughTheSteps) {
  install();
  Clerk clerk(*inst, 0);
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  clerk.t.type("P");
  clerk.t.key(Key::Return);
  ASSERT_SCREEN(clerk.t, clerk.at(kFormat));
  EXPECT_SCREEN(clerk.t, clerk.t.row(5).find("1  Pay Type List") != std::string::npos);
  // A format that does not exist, a range beyond the capacity, a point that is no number.
  ASSERT_SCREEN(clerk.t, clerk.enter("4", kFormat));
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for_row(23, "Invalid entry."));
  ASSERT_SCREEN(clerk.t, clerk.enter("1", kFrom));
  ASSERT_SCREEN(clerk.t, clerk.enter("100", kFrom));
  ASSERT_SCREEN(clerk.t, clerk.enter("2", kTo));
  ASSERT_SCREEN(clerk.t, clerk.enter("5", point(1)));
  ASSERT_SCREEN(clerk.t, clerk.enter("x", point(1)));
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for_row(23, "Invalid entry."));
  ASSERT_SCREEN(clerk.t, clerk.enter("4", point(2)));
  // Up from the device goes back to the points, up from the first point to the range, up
  // from the format ends the print.
  ASSERT_SCREEN(clerk.t, clerk.enter("Q", kDevice));
  clerk.t.key(Key::Up);
  ASSERT_SCREEN(clerk.t, clerk.at(point(2)));
  clerk.t.key(Key::Up);
  ASSERT_SCREEN(clerk.t, clerk.at(point(1)));
  EXPECT_SCREEN(clerk.t, clerk.t.text(15, 4, 1) == "4") << "the point entered before";
  clerk.t.key(Key::Up);
  ASSERT_SCREEN(clerk.t, clerk.at(kTo));
  clerk.t.key(Key::Up);
  ASSERT_SCREEN(clerk.t, clerk.at(kFrom));
  clerk.t.key(Key::Up);
  ASSERT_SCREEN(clerk.t, clerk.at(kFormat));
  clerk.t.key(Key::Up);
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for_row(22, kBar));
  EXPECT_SCREEN(clerk.t, !clerk.t.contains("Report Formats"));
}

}  // namespace
