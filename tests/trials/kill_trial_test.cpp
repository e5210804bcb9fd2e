// The kill trial: four stations (processes) add, rename, re-key and delete their own records
// of a file with two key indexes (16 keys a node, as the employee file's number index) as fast
// as they can, each journaling what it was about to do
// and what the record layer acknowledged; one of them, chosen at random, is killed with
// SIGKILL at a random moment and started again, over and over. A restarted station first
// lets the next use settle what its predecessor left, then finds out from the files how its
// last operation ended. At the end every acknowledged record is on file exactly once with
// its acknowledged content and findable through both indexes, nothing else is on file, the
// header agrees with the slots, and no lock is left. An index left marked damaged (a station
// killed between the writes of a split) stops the stations, is rebuilt and counted.
//
// QPAY_TRIAL_KILLS (40, long form 1000) kills; QPAY_TRIAL_SEED chooses the random run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "tests/support/keyed_state.h"
#include "tests/trials/trial.h"
#include "tests/unit/records/records_test_base.h"

namespace records_test {
namespace {

constexpr int kStations = 4;
constexpr int kMostOwned = 40;
constexpr int32_t kCapacity = kStations * kMostOwned + 40;
constexpr int32_t kNodes = 2 * kCapacity;
constexpr int kDamagedExit = 3;
// Nodes as full as those of the employee file's number index.
constexpr int kMaxKeys = 16;

std::string journal_path(const std::string& dir, int station) {
  return dir + "JOURNAL" + std::to_string(station) + ".TXT";
}

// A station's records as its journal says: code -> name. Intent lines ("?") say what the
// station was about to do; the line after one tells how it ended (its acknowledgement, or
// what a restart found), so only acknowledgements count.
using Owned = std::map<std::string, std::string>;

struct Journal {
  Owned owned;
  std::string pending;   // the last line when it is an intent nothing followed
  int counter = 0;       // for new codes and names
  int acknowledged = 0;  // operations the record layer acknowledged
};

Journal replay(const std::string& path) {
  Journal j;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string what, a, b;
    words >> what >> a >> b;
    ++j.counter;
    if (what == "?") {
      j.pending = line;
      continue;
    }
    j.pending.clear();
    j.acknowledged += what == "A" || what == "N" || what == "D" || what == "C";
    if (what == "A" || what == "N") j.owned[a] = b;
    if (what == "D") j.owned.erase(a);
    if (what == "C") {
      j.owned[b] = j.owned[a];
      j.owned.erase(a);
    }
  }
  return j;
}

class Station {
 public:
  Station(int number, const std::string& dir, unsigned seed) : number_(number), dir_(dir), random_(seed) {}

  // Runs until told to stop (a STOP file); gives the exit status.
  int run() {
    services_test::reset_records_state();
    clear_open_file_table();
    setenv("AUSER", dir_.c_str(), 1);
    message_hold = 1;
    if (files_.open() != 0) return 10;
    if (!journal_.open(journal_path(dir_, number_))) return 11;
    // What the station killed before was doing is settled by the next use, then read back
    // and journaled as it ended.
    const int16_t settled = settle_header(files_.data);
    if (settled == IDX_DAMAGED) return kDamagedExit;
    if (settled != 0) return 12;
    const std::string pending = replay(journal_path(dir_, number_)).pending;
    if (!pending.empty()) resolve(pending);
    const Journal j = replay(journal_path(dir_, number_));
    owned_ = j.owned;
    counter_ = j.counter;
    while (access((dir_ + "STOP").c_str(), F_OK) != 0) {
      const int result = step();
      if (result == IDX_DAMAGED || result == -IDX_DAMAGED_SEARCH || result == IDX_DAMAGED_SEARCH) return kDamagedExit;
      if (result != 0) {
        note("! " + std::to_string(result));
        return 20;
      }
    }
    return 0;
  }

 private:
  void note(const std::string& line) { journal_.note(line); }
  // A code or name no earlier one of this station had: the kind, the station and four
  // base-36 digits of the count of journal lines, which grows faster than the values taken.
  std::string fresh(char kind) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text{kind, static_cast<char>('0' + number_)};
    for (int value = ++counter_, i = 0; i < 4; ++i, value /= 36) text += digits[value % 36];
    return text;
  }
  // The slot of the code by the code index: > 0, or 0 when it is not there; < 0 on failure.
  int32_t find(const std::string& code) {
    uint8_t text[kKeyLength] = {};
    std::memcpy(text, code.data(), code.size());
    std::memset(text + code.size(), ' ', kCodeLength - code.size());
    const int32_t found = index_search(text, kCodeLength, 0, files_.index);
    return found == IDX_NOT_FOUND ? 0 : found;
  }
  std::string field(uint16_t number, int length) {
    std::vector<char> text(static_cast<size_t>(length) + 1);
    field_get(2, number, text.data(), files_.data);
    std::string s(text.data());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // Reads the record of the code, holding it locked when `lock`: gives its slot, 0 when the
  // code is not on file, or a negated failure.
  int32_t take(const std::string& code, bool lock) {
    for (;;) {
      int32_t slot = find(code);
      if (slot <= 0) return slot;
      if (lock) {
        const int16_t locked = lock_record(slot, files_.data);
        if (locked == FS_LOCKED) continue;
        if (locked != 0) return -locked;
      }
      const int16_t read = record_op(2, &slot, files_.data, 'g');
      if (read == 0 && field(kCode, kCodeLength) == code) return slot;
      if (lock) unlock_record(slot, files_.data);
      if (read != 0 && read != FS_LOCKED) return -read;
    }
  }
  void resolve(const std::string& pending) {
    std::istringstream words(pending);
    std::string mark, what, a, b;
    words >> mark >> what >> a >> b;
    const int32_t first = take(what == "C" ? b : a, false);
    if (what == "A" && first > 0) note("A " + a + " " + b);
    if (what == "D" && first == 0) note("D " + a);
    if (what == "C" && first > 0) note("C " + a + " " + b);
    if (what == "N" && first > 0 && field(kName, kNameLength) == b) note("N " + a + " " + b);
    // Otherwise the operation did not happen: the acknowledged state stands.
    note("R");
  }
  int step() {
    const unsigned choice = random_() % 10;
    if (owned_.empty() || (choice < 4 && owned_.size() < kMostOwned)) {
      const std::string code = fresh('S'), name = fresh('n');
      note("? A " + code + " " + name);
      clear_record_part(2, files_.data);
      field_put(2, kCode, code.c_str(), files_.data);
      field_put(2, kName, name.c_str(), files_.data);
      int32_t slot = 0;
      const int16_t result = record_op(2, &slot, files_.data, 'A');
      if (result != 0) return result;
      note("A " + code + " " + name);
      owned_[code] = name;
      return 0;
    }
    auto it = owned_.begin();
    std::advance(it, static_cast<long>(random_() % owned_.size()));
    const std::string code = it->first;
    int32_t slot = take(code, true);
    if (slot == 0) {
      note("! " + code + " not on file");
      for (int32_t n = 1; n <= kCapacity; ++n) {
        char bytes[kDataRecordLength];
        if (fs_peek(bytes, n, kDataRecordLength, files_.data) == 0 && std::string(bytes, 6) == code)
          note("! slot " + std::to_string(n) + " holds it: " + std::string(bytes, 26));
      }
    }
    if (slot <= 0) return slot == 0 ? 30 : -slot;
    // What the station acknowledged is what is on file.
    if (field(kName, kNameLength) != it->second) return 31;
    int16_t result = 0;
    if (choice < 6) {
      const std::string name = fresh('n');
      note("? N " + code + " " + name);
      field_put(2, kName, name.c_str(), files_.data);
      if ((result = record_op(2, &slot, files_.data, 'P')) == 0) {
        note("N " + code + " " + name);
        it->second = name;
      }
    } else if (choice < 8) {
      const std::string renamed = fresh('S');
      note("? C " + code + " " + renamed);
      field_put(2, kCode, renamed.c_str(), files_.data);
      if ((result = record_op(2, &slot, files_.data, 'P')) == 0) {
        note("C " + code + " " + renamed);
        owned_[renamed] = it->second;
        owned_.erase(it);
      }
    } else {
      note("? D " + code);
      if ((result = record_op(2, &slot, files_.data, 'D')) == 0) {
        note("D " + code);
        owned_.erase(it);
      }
    }
    unlock_record(slot, files_.data);
    return result;
  }

  int number_;
  std::string dir_;
  std::mt19937 random_;
  KeyedFiles files_{true};
  trial::Journal journal_;
  Owned owned_;
  int counter_ = 0;
};

class KillTrial : public RecordsTest {
 protected:
  void TearDown() override {
    // A failed assertion leaves no station running.
    for (pid_t pid : pids) {
      if (pid <= 0) continue;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    RecordsTest::TearDown();
  }
  pid_t start(int station, unsigned seed) {
    const pid_t pid = fork();
    if (pid == 0) _exit(Station(station, dir.path(), seed).run());
    return pid;
  }
  pid_t pids[kStations] = {};
};

TEST_F(KillTrial, KilledStationsLoseNothingAcknowledged) {
  const int kills = trial::setting("QPAY_TRIAL_KILLS", 40, 1000);
  const unsigned seed = static_cast<unsigned>(
      trial::setting("QPAY_TRIAL_SEED", static_cast<int>(std::random_device{}() % 1000000), 20241225));
  write_keyed_fixture(dir.path(), kCapacity, kNodes, true, kMaxKeys);
  std::mt19937 random(seed);
  unsigned starts = 0;
  for (int s = 0; s < kStations; ++s) pids[s] = start(s, seed * 131 + ++starts);
  int killed = 0, rebuilds = 0;
  auto stop_all = [&] {
    for (pid_t pid : pids) kill(pid, SIGKILL);
    for (pid_t& pid : pids) {
      waitpid(pid, nullptr, 0);
      pid = 0;
    }
  };
  KeyedFiles files{true};
  while (killed < kills) {
    platform::sleep_micros(static_cast<int>(1000 + random() % 20000));
    const int victim = static_cast<int>(random() % kStations);
    // A station that ended by itself has met damage, or failed.
    bool damaged = false;
    for (int s = 0; s < kStations; ++s) {
      int status = 0;
      if (waitpid(pids[s], &status, WNOHANG) != pids[s]) continue;
      if (!(WIFEXITED(status) && WEXITSTATUS(status) == kDamagedExit)) {
        stop_all();
            ASSERT_EQ(files.open(), 0);
        for (const std::string& p : keyed_state(files, kCapacity).problems) ADD_FAILURE() << p;
        files.close();
      }
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kDamagedExit)
          << "station " << s << " ended with " << status << " (seed " << seed << "), its journal ends "
          << trial::journal_tail(journal_path(dir.path(), s));
      damaged = true;
      pids[s] = start(s, seed * 131 + ++starts);
    }
    if (damaged) {
      stop_all();
      ASSERT_EQ(files.open(), 0);
      ASSERT_TRUE(rebuild_damaged_indexes(dir.path(), files, kCapacity, kNodes, kMaxKeys));
      files.close();
      ++rebuilds;
      for (int s = 0; s < kStations; ++s) pids[s] = start(s, seed * 131 + ++starts);
      continue;
    }
    kill(pids[victim], SIGKILL);
    waitpid(pids[victim], nullptr, 0);
    ++killed;
    pids[victim] = start(victim, seed * 131 + ++starts);
  }
  std::ofstream(std::string(dir.path()) + "STOP");
  for (int s = 0; s < kStations; ++s) {
    int status = 0;
    ASSERT_EQ(waitpid(pids[s], &status, 0), pids[s]);
    pids[s] = 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kDamagedExit) {
      ++rebuilds;
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "station " << s << ": " << status << ", its journal ends " << trial::journal_tail(journal_path(dir.path(), s));
  }

  ASSERT_EQ(files.open(), 0);
  if (!rebuild_damaged_indexes(dir.path(), files, kCapacity, kNodes, kMaxKeys)) FAIL() << "rebuild";
  ASSERT_EQ(settle_header(files.data), 0);
  // Each station's journal, with its last operation settled as a restart would: the stations
  // that met damage at the end resolve it here.
  Owned acknowledged;
  int operations = 0;
  for (int s = 0; s < kStations; ++s) {
    const Journal j = replay(journal_path(dir.path(), s));
    for (const auto& [code, name] : j.owned) acknowledged[code] = name;
    operations += j.acknowledged;
  }
  const KeyedState state = keyed_state(files, kCapacity);
  EXPECT_TRUE(state.problems.empty()) << state.problems.front() << " (seed " << seed << ")";
  Owned on_file;
  std::set<std::string> codes;
  for (const auto& [slot, bytes] : state.records) {
    std::string code = bytes.substr(0, kCodeLength), name = bytes.substr(kCodeLength, kNameLength);
    while (!code.empty() && code.back() == ' ') code.pop_back();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    EXPECT_TRUE(codes.insert(code).second) << "code twice: " << code;
    on_file[code] = name;
  }
  EXPECT_EQ(on_file, acknowledged) << "seed " << seed;
  // No station left a lock: every record and both headers can be locked.
  auto lockable = [](int32_t n, int16_t handle) { return lock_record(n, handle) == 0 && unlock_record(n, handle) == 0; };
  for (int32_t n = 0; n <= kCapacity; ++n) EXPECT_TRUE(lockable(n, files.data)) << n;
  EXPECT_TRUE(lockable(0, files.index));
  EXPECT_TRUE(lockable(0, files.name_index));
  files.close();
  trial::figures("kill trial, seed " + std::to_string(seed) + ": " + std::to_string(killed) + " kills, " +
                 std::to_string(operations) + " operations acknowledged, " + std::to_string(on_file.size()) +
                 " records on file, " + std::to_string(rebuilds) + " times an index marked damaged and rebuilt, " +
                 std::to_string(state.problems.size()) + " problems");
}

}  // namespace
}  // namespace records_test
