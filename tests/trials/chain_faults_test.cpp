// The fault trial of line chains, over each chain of chain_state.h (the pay type lines of
// work orders, the pay type lines and the deduction lines of employees). Each change of an
// owner's chain (a line added in front, between and behind, deleted there, given another key
// that moves it forwards, backwards, to either end or keeps its place, the whole chain
// deleted) is run once per system call of each kind it makes, that call failing once and, in
// a second run, from then on (its undoing too). After each run the next user takes the
// owner, which settles its chain: the chain must be sound (no line left in no chain, no link that
// disagrees, the walks both ways alike) and hold the lines as before the change when it gave
// a failure (a chain being deleted: the lines not yet deleted), as after it when it gave 0.
// A fault for good may keep even the undoing from being written: then the mark it leaves
// settles to one or the other. The trial is whole in either form: every call.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "payroll/maintenance_frame.h"
#include "platform/dos_file.h"
#include "records/record_file.h"
#include "tests/support/services_fixture.h"
#include "tests/support/shell_process.h"
#include "tests/trials/chain_state.h"
#include "tests/trials/trial.h"

namespace {

using namespace chain_trial;

using Items = std::vector<int>;
const Items kBefore = {10, 20, 30, 40};

// The changes of the chain 10 20 30 40 and the chain each leaves.
struct Change {
  const char* what;
  Items after;
  std::function<int16_t(Files&, LineChain&)> run;
};
std::function<int16_t(Files&, LineChain&)> adding(int number) {
  return [number](Files& f, LineChain& c) { return add_line(f, c, number); };
}
std::function<int16_t(Files&, LineChain&)> deleting(int number) {
  return [number](Files& f, LineChain& c) {
    const int32_t line = line_of(f, c, number);
    return line > 0 ? delete_line(c, line) : int16_t{-100};
  };
}
std::function<int16_t(Files&, LineChain&)> moving(int number, int to) {
  return [number, to](Files& f, LineChain& c) {
    const int32_t line = line_of(f, c, number);
    return line > 0 ? move_line_to(f, c, line, to) : int16_t{-100};
  };
}
const Change kChanges[] = {
    {"add in front", {5, 10, 20, 30, 40}, adding(5)},
    {"add between", {10, 20, 25, 30, 40}, adding(25)},
    {"add behind", {10, 20, 30, 40, 45}, adding(45)},
    {"delete the first", {20, 30, 40}, deleting(10)},
    {"delete between", {10, 20, 40}, deleting(30)},
    {"delete the last", {10, 20, 30}, deleting(40)},
    {"move forwards", {20, 30, 35, 40}, moving(10, 35)},
    {"move backwards", {10, 15, 20, 30}, moving(40, 15)},
    {"move to the front", {5, 10, 20, 40}, moving(30, 5)},
    {"move behind", {10, 30, 40, 45}, moving(20, 45)},
    {"change in place", {10, 25, 30, 40}, moving(20, 25)},
    {"change the parts after the item", {10, 23, 30, 40}, moving(20, 23)},
    {"delete the chain", {},
     [](Files&, LineChain& c) { return delete_chain(c); }},
};

// The name of file `number` of company 02.
std::string file_name(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "QPAY02%02d.DAT", number);
  return name;
}

class ChainFaultTrial : public ::testing::TestWithParam<ChainCase> {
 protected:
  void SetUp() override {
    // A company of small files, so that a run and its judging stay quick.
    root = install.path() + "demo/";
    ASSERT_TRUE(install_demo(root));
    const ChainCase& c = GetParam();
    shell_test::ProcessRun add;
    add.argv = {shell_test::bin("qpay-admin"), "company", "add", "02", "Chain faults",
                "--capacity", std::to_string(c.owner_file()) + "=8",
                "--capacity", std::to_string(c.lines().file) + "=24", "--dir", root};
    ASSERT_EQ(shell_test::run_process(add).status, 0);
    files.company = "02";
    use_installation(root);
    ASSERT_EQ(files.open(), 0);
    owner = add_owner(files, "FT-1");
    ASSERT_GT(owner, 0);
    LineChain chain = take(files, owner);
    for (int number : kBefore) ASSERT_EQ(add_line(files, chain, number), 0);
    unlock_record(owner, files.owners);
    files.close();
    // The owner file and the line file, as the changes find them (they write no key of the
    // owner: its indexes stay as they are).
    for (int number : {c.owner_file(), c.lines().file}) {
      std::ifstream in(root + "data/" + file_name(number), std::ios::binary);
      saved.emplace_back(file_name(number), std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }
  void TearDown() override {
    platform::reset_faults();
    files.close();
    services_test::reset_records_state();
    clear_open_file_table();
  }
  // The files as the fixture left them, opened afresh.
  void restore() {
    platform::reset_faults();
    files.close();
    for (const auto& [name, bytes] : saved) std::ofstream(root + "data/" + name, std::ios::binary) << bytes;
    use_installation(root);
    ASSERT_EQ(files.open(), 0);
  }
  // Runs the change on the chain taken, with the planned fault; gives its result and
  // whether the fault fired.
  std::pair<int16_t, bool> run(const Change& c, const trial::FaultKind& k, int nth, bool for_good) {
    restore();
    LineChain chain = take(files, owner);
    const int64_t calls = platform::fault_calls(k.fault);
    if (nth > 0) platform::inject_fault(k.fault, nth, k.error, for_good);
    const int16_t result = c.run(files, chain);
    const bool fired = nth > 0 && platform::fault_calls(k.fault) - calls >= nth;
    platform::reset_faults();
    unlock_record(owner, files.owners);
    return {result, fired};
  }
  // The calls of the kind the change makes.
  int count_calls(const Change& c, const trial::FaultKind& k) {
    restore();
    LineChain chain = take(files, owner);
    const int64_t before = platform::fault_calls(k.fault);
    c.run(files, chain);
    const auto count = static_cast<int>(platform::fault_calls(k.fault) - before);
    unlock_record(owner, files.owners);
    return count;
  }
  // After a run that gave `result`: the next user settles the chain, which must be whole
  // and as the result says. Counts the run.
  void judge(const Change& c, int16_t result, bool for_good) {
    marked += find_chains(files, {owner})[owner].marked;
    LineChain chain = take(files, owner);
    const int16_t settled = settle_chain(chain);
    unlock_record(owner, files.owners);
    Found found = find_chains(files, {owner})[owner];
    RecordHeader header{};
    int32_t live = 0;
    for (int32_t n = 1; n <= read_capacity(files.lines); ++n) live += record_is_live(n, files.lines) == REC_SLOT_IN_USE;
    const bool counted = settle_header(files.lines) == 0 && read_header(&header, files.lines) == 0 &&
                         header.in_use == live;
    const Items& expected = result == 0 ? c.after : kBefore;
    const bool prefix = c.after.empty() && result != 0 && found.numbers.size() <= kBefore.size() &&
                        std::equal(found.numbers.begin(), found.numbers.end(), kBefore.begin());
    const bool as_promised = found.numbers == expected || prefix || (for_good && found.numbers == c.after);
    const bool whole = settled == 0 && found.total() == 0 && found.back_agrees && counted && as_promised;
    ++tried;
    failed += result != 0;
    silent += !whole;
    EXPECT_TRUE(whole) << "result " << result << ", settled " << settled << ", lines "
                       << ::testing::PrintToString(found.numbers) << ": " << found.unreached << " unreached, "
                       << found.previous << " previous links, " << found.last << " last, " << found.marked
                       << " marked, " << found.broken << " broken, header " << (counted ? "agrees" : "disagrees");
  }

  shell_test::TempDir install;
  std::string root;
  Files files{GetParam()};
  int32_t owner = 0;
  std::vector<std::pair<std::string, std::string>> saved;
  int tried = 0, failed = 0, marked = 0, silent = 0;
};

TEST_P(ChainFaultTrial, EveryCallOfEveryChangeFailingOnceOrForGood) {
  int calls = 0;
  for (const Change& c : kChanges) {
    for (const trial::FaultKind& k : trial::kFaultKinds) {
      const int count = count_calls(c, k);
      calls += count;
      for (int nth = 1; nth <= count; ++nth)
        for (bool for_good : {false, true}) {
          SCOPED_TRACE(std::string(c.what) + ", " + k.name + " " + std::to_string(nth) + (for_good ? " for good" : " once"));
          const auto [result, fired] = run(c, k, nth, for_good);
          if (fired) judge(c, result, for_good);
        }
    }
    SCOPED_TRACE(c.what);
    const auto [result, fired] = run(c, trial::kFaultKinds[0], 0, false);
    EXPECT_EQ(result, 0);
    judge(c, result, false);
  }
  trial::figures(std::string("line chains, ") + GetParam().name + ", every call failing: " + std::to_string(calls) + " calls of " +
                 std::to_string(std::size(kChanges)) + " changes, " + std::to_string(tried) + " runs, " +
                 std::to_string(failed) + " failures reported, " + std::to_string(marked) +
                 " chains left marked (settled by the next user), " + std::to_string(silent) + " not whole");
  EXPECT_EQ(silent, 0);
}

INSTANTIATE_TEST_SUITE_P(Chains, ChainFaultTrial, ::testing::ValuesIn(kChainCases), case_name);

}  // namespace
