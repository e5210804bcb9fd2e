// The terminal closed under every program of the module menu, wherever the clerk stands in
// it (the action bar, a help window, a key field, a record held for a change) and while the
// program is still answering the keys: the station always ends, and the fixture finds the
// installation's files whole afterwards.
#include <string>
#include <vector>

#include "tests/e2e/list_clerk.h"
#include "tests/e2e/maintenance_operator.h"

using e2e::Operator;

namespace {

const std::string kMaintenanceBar = "Select- Quit,Add,Change,Delete,View,Turn Sure Off:";

struct Program {
  const char* name;
  int number;
  std::string bar;                  // its first bar
  std::vector<std::string> points;  // keys from the bar to where the terminal closes
};

void PrintTo(const Program& p, std::ostream* out) { *out << p.name; }

const Program kPrograms[] = {
    {"pay_types", 1, kMaintenanceBar, {"", "{F1}", "C{Return}", "C{Return}3{Return}"}},
    {"deduction_tables", 2, kMaintenanceBar,
     {"", "{F1}", "C{Return}", "C{Return}1{Return}", "V{Return}1{Return}"}},
    {"deduction_types", 3, kMaintenanceBar, {"", "{F1}", "C{Return}", "C{Return}1{Return}"}},
    {"work_orders", 4, kMaintenanceBar, {"", "{F1}", "C{Return}", "C{Return}1{Return}"}},
    {"wc_union_codes", 5, "Select- Quit,Workers' Comp.,Union:",
     {"", "{F1}", "W{Return}", "W{Return}C{Return}"}},
    {"employees", 6, "Select- Quit,Add,Change,Delete,View,Sure Off,Repeat Add Deds.:",
     {"", "{F1}", "C{Return}", "C{Return}1{Return}"}},
    {"pay_type_list", 7, e2e::kListBar, {"", "{F1}", "P{Return}"}},
    {"deduction_table_list", 8, e2e::kListBar, {"", "{F1}", "P{Return}"}},
    {"deduction_type_list", 9, e2e::kListBar, {"", "{F1}", "P{Return}"}},
};

class HangUp : public e2e::MaintenanceTest, public ::testing::WithParamInterface<Program> {};

TEST_P(HangUp, EndsTheStationWhereverTheClerkStands) {
  install();
  const Program& p = GetParam();
  int run = 0;
  for (const std::string& keys : p.points) {
    // Once the program has answered the keys, and at once after them.
    for (bool answered : {true, false}) {
      const int station = run++ % 2;
      Operator op(*inst, station, "");
      ASSERT_SCREEN(op.t, op.open(p.number, p.bar)) << "station " << station;
      ASSERT_TRUE(op.t.press(keys)) << keys;
      if (answered) {
        ASSERT_SCREEN(op.t, op.t.settle());
      }
      op.t.hang_up();
      EXPECT_NE(op.t.wait_exit(), -1) << "still running at station " << station << " after \""
                                      << keys << "\"" << (answered ? ", answered" : ", at once");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, HangUp, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
