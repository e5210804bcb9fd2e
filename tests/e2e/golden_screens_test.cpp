// The golden screens: the module menu and each program screen as a fresh demo installation
// shows them on a pinned working date, compared cell by cell, text and attributes, with the
// files of tests/golden/ on both stations (0, the PC console; 1, the ANSI terminal).
//
// A new program's screens join by a row of kScreens: its name, its executable and the keys
// an operator types to reach each screen. `make golden` then writes their files (and those
// of every other screen) anew; read the diff of tests/golden/ before committing it.
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/golden.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/installation_fixture.h"

using e2e::Key;
using e2e::Terminal;

namespace {

// The working date every golden screen shows in its header.
constexpr const char* kToday = "2026-03-14";

// One thing the operator does: types `keys` ("{Return}", "{F1}" and the other key names
// of e2e::Key in braces, any other character as typed), then waits for `shown` to appear
// and the screen to settle.
struct Step {
  std::string keys;
  std::string shown;
};

struct GoldenScreen {
  std::string name;        // the file tests/golden/<name>.<pc|ansi>.txt
  std::string program;     // the executable started at the module menu's request
  std::vector<Step> steps;
};

constexpr const char* kModuleMenu = "Select- Quit,Help,Date,New,#:";
constexpr const char* kMaintenanceBar = "Select- Quit,Add,Change,Delete,View,Turn Sure Off:";
constexpr const char* kListBar = "Select- Quit,Print:";
constexpr const char* kCodeKindBar = "Select- Quit,Workers' Comp.,Union:";
constexpr const char* kEmployeeBar =
    "Select- Quit,Add,Change,Delete,View,Sure Off,Repeat Add Deds.:";
constexpr const char* kLineKindBar = "Select- Quit,Pay Types,Deduction Types:";

const std::vector<GoldenScreen> kScreens = {
    {"module_menu", "QPAY0002", {{"", kModuleMenu}}},
    {"pay_types", "QPAY0002", {{"", kModuleMenu}, {"1{Return}", kMaintenanceBar}}},
    {"pay_types_view",
     "QPAY0002",
     {{"", kModuleMenu}, {"1{Return}", kMaintenanceBar}, {"V{Return}", "View Selected."},
      {"1{Return}", "Regular Hourly"}}},
    {"deduction_tables", "QPAY0002", {{"", kModuleMenu}, {"2{Return}", kMaintenanceBar}}},
    {"deduction_tables_view",
     "QPAY0002",
     {{"", kModuleMenu}, {"2{Return}", kMaintenanceBar}, {"V{Return}", "View Selected."},
      {"1{Return}", "Federal Withholding Wkly"}}},
    {"deduction_tables_brackets",
     "QPAY0002",
     {{"", kModuleMenu}, {"2{Return}", kMaintenanceBar}, {"V{Return}", "View Selected."},
      {"1{Return}", "Federal Withholding Wkly"}, {"{Return}", "Of Excess Over"}}},
    {"deduction_tables_limits",
     "QPAY0002",
     {{"", kModuleMenu}, {"2{Return}", kMaintenanceBar}, {"V{Return}", "View Selected."},
      {"1{Return}", "Federal Withholding Wkly"}, {"{Return}", "Of Excess Over"},
      {"{Return}", "Limits and Credits"}}},
    {"deduction_types_view",
     "QPAY0002",
     {{"", kModuleMenu}, {"3{Return}", kMaintenanceBar}, {"V{Return}", "View Selected."},
      {"6{Return}", "Health Insurance"}}},
    {"wc_union_codes", "QPAY0002", {{"", kModuleMenu}, {"5{Return}", kCodeKindBar}}},
    {"wc_codes_view",
     "QPAY0002",
     {{"", kModuleMenu}, {"5{Return}", kCodeKindBar}, {"W{Return}", kMaintenanceBar},
      {"V{Return}", "View Selected."}, {"8810{Return}", "Clerical Office"}}},
    {"union_codes_view",
     "QPAY0002",
     {{"", kModuleMenu}, {"5{Return}", kCodeKindBar}, {"U{Return}", kMaintenanceBar},
      {"V{Return}", "View Selected."}, {"1{Return}", "Carpenters Local 1"}}},
    {"work_orders", "QPAY0002", {{"", kModuleMenu}, {"4{Return}", kMaintenanceBar}}},
    {"work_order_pay_lines",
     "QPAY0002",
     {{"", kModuleMenu}, {"4{Return}", kMaintenanceBar}, {"V{Return}", "View Selected."},
      {"WO-1003{Return}", kLineKindBar}, {"P{Return}", "Regular Hourly"},
      {"4{Return}", "Carpenters Local 1"}}},
    {"work_order_deduction_lines",
     "QPAY0002",
     {{"", kModuleMenu}, {"4{Return}", kMaintenanceBar}, {"V{Return}", "View Selected."},
      {"WO-1003{Return}", kLineKindBar}, {"D{Return}", "HEALTH INS"},
      {"3{Return}", "Health Insurance"}}},
    {"employee_information", "QPAY0002", {{"", kModuleMenu}, {"6{Return}", kEmployeeBar}}},
    {"employee_view",
     "QPAY0002",
     {{"", kModuleMenu}, {"6{Return}", kEmployeeBar}, {"V{Return}", "View Selected."},
      {"E00002{Return}", "Baker, Thomas"}}},
    {"employee_pay_screen",
     "QPAY0002",
     {{"", kModuleMenu}, {"6{Return}", kEmployeeBar}, {"V{Return}", "View Selected."},
      {"E00002{Return}", "Baker, Thomas"}, {"Y{Return}", kLineKindBar}}},
    {"employee_deduction_lines",
     "QPAY0002",
     {{"", kModuleMenu}, {"6{Return}", kEmployeeBar}, {"V{Return}", "View Selected."},
      {"E00002{Return}", "Baker, Thomas"}, {"{Return}", kLineKindBar},
      {"D{Return}", "HEALTH INS"}}},
    {"employee_repeat_deductions",
     "QPAY0002",
     {{"", kModuleMenu}, {"6{Return}", kEmployeeBar}, {"R{Return}", "Copy From Employee"}}},
    {"pay_type_list", "QPAY0002", {{"", kModuleMenu}, {"7{Return}", kListBar}}},
    {"pay_type_list_print",
     "QPAY0002",
     {{"", kModuleMenu}, {"7{Return}", kListBar}, {"P{Return}", "Print Selected."}}},
    {"deduction_table_list", "QPAY0002", {{"", kModuleMenu}, {"8{Return}", kListBar}}},
    {"deduction_table_list_print",
     "QPAY0002",
     {{"", kModuleMenu}, {"8{Return}", kListBar}, {"P{Return}", "Print Selected."}}},
    {"deduction_type_list", "QPAY0002", {{"", kModuleMenu}, {"9{Return}", kListBar}}},
    {"deduction_type_list_points",
     "QPAY0002",
     {{"", kModuleMenu}, {"9{Return}", kListBar}, {"P{Return}", "Print Selected."},
      {"{Return}{Return}{Return}{Return}", "Subtotal After Deduction Type"}}},
};

struct Station {
  int number;
  const char* suffix;
  const char* title;
};
const Station kStations[] = {{0, "pc", "station 0, the PC console"},
                             {1, "ansi", "station 1, the ANSI terminal"}};

// How the test names print the parameters.
void PrintTo(const GoldenScreen& s, std::ostream* out) { *out << s.name; }
void PrintTo(const Station& s, std::ostream* out) { *out << s.suffix; }

std::string file_name(const GoldenScreen& s, const Station& station) {
  return s.name + "." + station.suffix;
}

// Reaches the screen in a fresh installation and compares it with its file.
void check_screen(const GoldenScreen& s, const Station& station) {
  e2e::Installation install;
  ASSERT_TRUE(install.ready()) << install.error();
  e2e::Env env = install.station(station.number);
  env["QPAY_TODAY"] = kToday;
  Terminal t(e2e::bin(s.program), env, install.user_dir() + "/");
  for (const Step& step : s.steps) {
    ASSERT_TRUE(t.press(step.keys)) << "a key name in braces is not one: " << step.keys;
    ASSERT_SCREEN(t, t.wait_for(step.shown));
    ASSERT_SCREEN(t, t.settle());
  }
  const std::string title = s.name + " on " + station.title;
  EXPECT_EQ(e2e::check_golden(file_name(s, station), e2e::screen_picture(t, title)), "");
}

class GoldenScreens : public ::testing::TestWithParam<std::tuple<GoldenScreen, Station>> {};

TEST_P(GoldenScreens, AsItsFileShowsIt) {
  check_screen(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Screens, GoldenScreens,
                         ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::ValuesIn(kStations)),
                         [](const auto& info) {
                           return std::get<0>(info.param).name + "_" + std::get<1>(info.param).suffix;
                         });

// Every file of tests/golden/ belongs to a screen of the table: a screen that left the
// table takes its files along.
TEST(GoldenFiles, EachBelongsToAScreen) {
  std::set<std::string> expected;
  for (const GoldenScreen& s : kScreens)
    for (const Station& station : kStations) expected.insert(file_name(s, station) + ".txt");
  for (const auto& entry : std::filesystem::directory_iterator(e2e::golden_dir())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(expected.count(name) == 1) << name << " belongs to no screen of kScreens";
  }
}

}  // namespace
