// The kill trial of line chains, over each chain of chain_state.h (the pay type lines of work
// orders, the pay type lines and the deduction lines of employees): four stations (processes)
// of a demo installation add, move (a changed key) and delete the lines of owners through the
// line chain routines, each on two owners of its own, journaling what it was about to do and
// what the routines acknowledged; one of them, chosen at random, is killed with SIGKILL at a
// random moment and started again, over and over. Right after each kill the chains of the
// killed station are read as the next user finds them, and what the kill left is counted by
// kind. A restarted station takes the owner of its last change (the next user's lock settles
// the chain), finds out from the chain how that change ended, and counts what is left then.
// At the end every acknowledged line is on its chain once, in key order, the walks both ways
// agree, nothing else names the owners, no lock is left and `qpay-admin check` finds the
// installation sound.
//
// QPAY_TRIAL_KILLS (40, long form 1000) kills of each chain; QPAY_TRIAL_SEED chooses the
// random run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "payroll/maintenance_frame.h"
#include "platform/system.h"
#include "records/record_file.h"
#include "tests/support/services_fixture.h"
#include "tests/support/shell_process.h"
#include "tests/trials/chain_state.h"
#include "tests/trials/trial.h"

namespace {

using namespace chain_trial;

constexpr int kStations = 4;
constexpr int kOwnersEach = 2;
constexpr size_t kMostLines = 12;   // lines of one owner at most
constexpr int kNumbers = 40;        // line numbers of each station: 100 (s + 1) + 1..kNumbers
// A station's own failures: an acknowledged line not on its chain, a walk that failed.
constexpr int kNotOnChain = 30, kWalkFailed = 31;

std::string journal_path(const std::string& dir, int station) {
  return dir + "CHAINS" + std::to_string(station) + ".TXT";
}

// A station's lines as its journal says: owner -> line numbers. Intent lines ("?") say what the
// station was about to do; the line after one tells how it ended, so only acknowledgements
// count. "S n" lines: what a restart found left after its settling.
struct Journal {
  std::map<int32_t, std::set<int>> owned;
  std::string pending;
  int acknowledged = 0;
  int left_after_settling = 0;
  std::streamoff read = 0;   // the bytes replayed so far
};

// Replays what the journal holds beyond what `j` has read of it.
void replay(const std::string& path, Journal& j) {
  std::ifstream in(path);
  in.seekg(j.read);
  for (std::string line; std::getline(in, line) && !in.eof();) {
    j.read += static_cast<std::streamoff>(line.size()) + 1;
    std::istringstream words(line);
    std::string what;
    int32_t owner = 0;
    int number = 0, changed = 0;
    words >> what >> owner >> number >> changed;
    if (what == "?") {
      j.pending = line;
      continue;
    }
    j.pending.clear();
    if (what == "S") j.left_after_settling += owner;
    j.acknowledged += what == "A" || what == "D" || what == "C";
    if (what == "A") j.owned[owner].insert(number);
    if (what == "D") j.owned[owner].erase(number);
    if (what == "C") {
      j.owned[owner].erase(number);
      j.owned[owner].insert(changed);
    }
  }
}

Journal replay(const std::string& path) {
  Journal j;
  replay(path, j);
  return j;
}

class Station {
 public:
  Station(const ChainCase& c, int number, const std::string& dir, std::vector<int32_t> owners, unsigned seed)
      : number_(number), dir_(dir), owners_(std::move(owners)), random_(seed), files_(c) {}

  int run() {
    use_installation(dir_ + "demo/");
    if (files_.open() != 0) return 10;
    if (!journal_.open(journal_path(dir_, number_))) return 11;
    if (settle_header(files_.lines) != 0 || settle_header(files_.owners) != 0) return 12;
    Journal j = replay(journal_path(dir_, number_));
    if (!j.pending.empty()) {
      if (const int result = resolve(j.pending)) return result;
      j = replay(journal_path(dir_, number_));
    }
    owned_ = j.owned;
    while (access((dir_ + "STOP").c_str(), F_OK) != 0)
      if (const int result = step()) {
        note("! " + std::to_string(result));
        return 20;
      }
    return 0;
  }

 private:
  void note(const std::string& line) { journal_.note(line); }
  // How the change the killed station was making ended, as the chain shows after the next
  // user's lock settled it; then what is left on the station's owners.
  int resolve(const std::string& pending) {
    std::istringstream words(pending);
    std::string mark, what;
    int32_t owner = 0;
    int number = 0, changed = 0;
    words >> mark >> what >> owner >> number >> changed;
    LineChain chain = take(files_, owner);
    const int16_t settled = settle_chain(chain);
    const bool has_number = line_of(files_, chain, number) > 0;
    const bool has_changed = what == "C" && line_of(files_, chain, changed) > 0;
    unlock_record(owner, files_.owners);
    if (settled != 0) return 13;
    if (what == "A" && has_number) note("A " + std::to_string(owner) + " " + std::to_string(number));
    if (what == "D" && !has_number) note("D " + std::to_string(owner) + " " + std::to_string(number));
    if (what == "C" && has_changed && !has_number)
      note("C " + std::to_string(owner) + " " + std::to_string(number) + " " + std::to_string(changed));
    int left = 0;
    for (const auto& [o, found] : find_chains(files_, owners_)) left += found.total();
    note("S " + std::to_string(left));
    return 0;
  }
  int fresh_number(const std::set<int>& taken) {
    for (;;) {
      const int number = 100 * (number_ + 1) + 1 + static_cast<int>(random_() % kNumbers);
      if (!taken.count(number)) return number;
    }
  }
  int step() {
    const int32_t owner = owners_[random_() % owners_.size()];
    std::set<int>& mine = owned_[owner];
    const unsigned choice = random_() % 10;
    LineChain chain = take(files_, owner);
    int16_t result = 0;
    const std::string o = std::to_string(owner);
    if (mine.empty() || (choice < 4 && mine.size() < kMostLines)) {
      const int number = fresh_number(mine);
      note("? A " + o + " " + std::to_string(number));
      if ((result = add_line(files_, chain, number)) == 0) {
        note("A " + o + " " + std::to_string(number) + " " + std::to_string(chain.line));
        mine.insert(number);
      }
    } else {
      auto it = mine.begin();
      std::advance(it, static_cast<long>(random_() % mine.size()));
      const int number = *it;
      const int32_t line = line_of(files_, chain, number);
      if (line <= 0) result = line == 0 ? kNotOnChain : kWalkFailed;
      if (result == 0 && choice < 7) {
        const int changed = fresh_number(mine);
        note("? C " + o + " " + std::to_string(number) + " " + std::to_string(changed) + " " + std::to_string(line));
        if ((result = move_line_to(files_, chain, line, changed)) == 0) {
          note("C " + o + " " + std::to_string(number) + " " + std::to_string(changed));
          mine.erase(number);
          mine.insert(changed);
        }
      } else if (result == 0) {
        note("? D " + o + " " + std::to_string(number) + " " + std::to_string(line));
        if ((result = delete_line(chain, line)) == 0) {
          note("D " + o + " " + std::to_string(number));
          mine.erase(number);
        }
      }
    }
    unlock_record(owner, files_.owners);
    // A record another station holds refuses the change, which leaves the chain as it was.
    if (result == MSG_HELD_ELSEWHERE) {
      note("F " + std::to_string(result));
      return 0;
    }
    return result;
  }

  int number_;
  std::string dir_;
  std::vector<int32_t> owners_;
  std::mt19937 random_;
  Files files_;
  trial::Journal journal_;
  std::map<int32_t, std::set<int>> owned_;
};

class ChainKillTrial : public ::testing::TestWithParam<ChainCase> {
 protected:
  void SetUp() override {
    root = install.path() + "demo/";
    ASSERT_TRUE(install_demo(root));
    use_installation(root);
    ASSERT_EQ(files.open(), 0);
    // Two owners of each station, their chains empty.
    for (int s = 0; s < kStations; ++s)
      for (int o = 0; o < kOwnersEach; ++o) {
        owners[s].push_back(add_owner(files, "KT-" + std::to_string(s) + std::to_string(o)));
        ASSERT_GT(owners[s].back(), 0);
      }
    // The stations inherit no open file.
    files.close();
  }
  void TearDown() override {
    for (pid_t pid : pids) {
      if (pid <= 0) continue;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    files.close();
    services_test::reset_records_state();
    clear_open_file_table();
  }
  pid_t start(int station, unsigned seed) {
    const pid_t pid = fork();
    if (pid == 0) _exit(Station(GetParam(), station, install.path(), owners[station], seed).run());
    // A pid that is not a child's would send the kills elsewhere.
    if (pid <= 0) std::abort();
    return pid;
  }

  shell_test::TempDir install;
  std::string root;
  Files files{GetParam()};
  std::vector<int32_t> owners[kStations];
  pid_t pids[kStations] = {};
};

TEST_P(ChainKillTrial, KilledStationsLeaveChainsTheNextUserSettles) {
  const int kills = trial::setting("QPAY_TRIAL_KILLS", 40, 1000);
  const unsigned seed = static_cast<unsigned>(
      trial::setting("QPAY_TRIAL_SEED", static_cast<int>(std::random_device{}() % 1000000), 20261225));
  std::mt19937 random(seed);
  unsigned starts = 0;
  for (int s = 0; s < kStations; ++s) pids[s] = start(s, seed * 131 + ++starts);
  Found left;   // what the kills left, summed
  int killed = 0, out_of_chain = 0;
  Journal journals[kStations];
  while (killed < kills) {
    platform::sleep_micros(static_cast<int>(1000 + random() % 20000));
    for (int s = 0; s < kStations; ++s) {
      int status = 0;
      ASSERT_NE(waitpid(pids[s], &status, WNOHANG), pids[s])
          << "station " << s << " ended with " << status << " (seed " << seed << "), its journal ends "
          << trial::journal_tail(journal_path(install.path(), s));
    }
    const int victim = static_cast<int>(random() % kStations);
    kill(pids[victim], SIGKILL);
    waitpid(pids[victim], nullptr, 0);
    pids[victim] = 0;
    ++killed;
    ASSERT_EQ(files.open(), 0);
    Journal& j = journals[victim];
    replay(journal_path(install.path(), victim), j);
    for (const auto& [o, found] : find_chains(files, owners[victim])) {
      // Acknowledged lines the forward walk does not reach (those of the change cut short
      // aside), until the next user settles the chain.
      std::istringstream words(j.pending);
      std::string mark, what;
      int32_t owner = 0;
      int number = 0, changed = 0;
      words >> mark >> what >> owner >> number >> changed;
      if (j.owned.count(o))
        for (int acknowledged : j.owned.at(o))
          if (!(owner == o && acknowledged == number) &&
              std::find(found.numbers.begin(), found.numbers.end(), acknowledged) == found.numbers.end())
            ++out_of_chain;
      left.unreached += found.unreached;
      left.previous += found.previous;
      left.last += found.last;
      left.marked += found.marked;
      left.broken += found.broken;
    }
    files.close();
    pids[victim] = start(victim, seed * 131 + ++starts);
  }
  std::ofstream(install.path() + "STOP");
  for (int s = 0; s < kStations; ++s) {
    int status = 0;
    ASSERT_EQ(waitpid(pids[s], &status, 0), pids[s]);
    pids[s] = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "station " << s << ": " << status << ", its journal ends " << trial::journal_tail(journal_path(install.path(), s));
  }

  // The stations that were killed last have settled what they left when they started again.
  int operations = 0, lines = 0, after_settling = 0;
  ASSERT_EQ(files.open(), 0);
  for (int s = 0; s < kStations; ++s) {
    const Journal j = replay(journal_path(install.path(), s));
    operations += j.acknowledged;
    after_settling += j.left_after_settling;
    EXPECT_TRUE(j.pending.empty()) << "station " << s;
    for (const auto& [o, found] : find_chains(files, owners[s])) {
      const std::set<int>& acknowledged = j.owned.count(o) ? j.owned.at(o) : std::set<int>{};
      EXPECT_EQ(found.numbers, std::vector<int>(acknowledged.begin(), acknowledged.end()))
          << "owner " << o << " (seed " << seed << ")";
      EXPECT_EQ(found.total(), 0) << "owner " << o << ": " << found.unreached << " unreached, "
                                  << found.previous << " previous links, " << found.last << " last, "
                                  << found.marked << " marked, " << found.broken << " broken (seed " << seed << ")";
      EXPECT_TRUE(found.back_agrees) << "owner " << o;
      lines += static_cast<int>(found.numbers.size());
    }
  }
  EXPECT_EQ(after_settling, 0) << "seed " << seed;
  // No station left a lock: every owner, every line and both headers can be locked.
  auto lockable = [](int32_t n, int16_t handle) { return lock_record(n, handle) == 0 && unlock_record(n, handle) == 0; };
  for (int32_t n = 0; n <= read_capacity(files.owners); ++n) EXPECT_TRUE(lockable(n, files.owners)) << n;
  for (int32_t n = 0; n <= read_capacity(files.lines); ++n) EXPECT_TRUE(lockable(n, files.lines)) << n;
  files.close();
  const shell_test::ProcessResult check =
      shell_test::run_process({{shell_test::bin("qpay-admin"), "check", "--dir", root}, {}, {}, "", "", "", {}, 60000});
  EXPECT_EQ(check.status, 0) << check.output;
  trial::figures(std::string("chain kill trial, ") + GetParam().name + ", seed " + std::to_string(seed) + ": " + std::to_string(killed) + " kills, " +
                 std::to_string(operations) + " changes acknowledged, " + std::to_string(lines) +
                 " lines on file; the kills left " + std::to_string(left.marked) + " chains marked, " +
                 std::to_string(left.unreached) + " lines no chain reaches, " + std::to_string(left.previous) +
                 " previous links and " + std::to_string(left.last) + " last fields that disagree, " +
                 std::to_string(left.broken) + " broken walks, " + std::to_string(out_of_chain) +
                 " acknowledged lines out of their chain; left after the next user's settling: " +
                 std::to_string(after_settling));
}

INSTANTIATE_TEST_SUITE_P(Chains, ChainKillTrial, ::testing::ValuesIn(kChainCases), case_name);

}  // namespace
