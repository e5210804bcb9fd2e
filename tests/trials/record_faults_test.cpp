// The fault and file-size trials of the record operations. Each operation on the two-key
// fixture (adds that split both indexes or not, a delete that merges, writes that change one
// key or the other, the numbered add) is run once per system call it makes, with that call
// failing once and, in a second run, failing from then on; an add into a leaf and one that
// splits run under a file-size limit at every byte of the files they write. After each run
// the next use (the settling of the header, a rebuild of an index marked damaged) must find
// the files agreeing, and the records as before when the operation gave a failure, as after
// when it gave 0. Both trials are whole in either form: every call, every byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/dos_file.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "tests/support/keyed_state.h"
#include "tests/trials/trial.h"
#include "tests/unit/records/records_test_base.h"

namespace records_test {
namespace {

using platform::Fault;

constexpr int32_t kCapacity = 12;
constexpr int32_t kNodes = 32;
constexpr int16_t kNewCount = 42;


class FaultTrial : public RecordsTest {
 protected:
  void TearDown() override {
    give_headers_back_early_for_tests(false);
    platform::reset_faults();
    files.close();
    RecordsTest::TearDown();
  }
  // A fresh fixture holding the records of the codes given, slots 1, 2, ...
  void prepare(int records) {
    platform::reset_faults();
    files.close();
    clear_open_file_table();
    write_keyed_fixture(dir.path(), kCapacity, kNodes, true);
    ASSERT_EQ(files.open(), 0);
    for (int i = 1; i <= records; ++i) ASSERT_EQ(add(code(i)), 0);
  }
  static std::string code(int i) {
    char text[8];
    std::snprintf(text, sizeof text, "C%02d", i);
    return text;
  }
  void fill(const std::string& code) {
    clear_record_part(2, files.data);
    field_put(2, kCode, code.c_str(), files.data);
    field_put(2, kName, ("name " + code).c_str(), files.data);
  }
  int16_t add(const std::string& code) {
    fill(code);
    int32_t record = 0;
    return record_op(2, &record, files.data, 'A');
  }
  // Reads the record held locked, changes the field and writes it.
  int16_t change(int32_t record, uint16_t field, const void* value) {
    if (lock_record(record, files.data) != 0) return -1;
    int16_t result = record_op(2, &record, files.data, 'g');
    if (result == 0) result = field_put(2, field, value, files.data);
    if (result == 0) result = record_op(2, &record, files.data, 'P');
    unlock_record(record, files.data);
    return result;
  }
  int16_t remove(int32_t record) {
    if (lock_record(record, files.data) != 0) return -1;
    const int16_t result = record_op(2, &record, files.data, 'D');
    unlock_record(record, files.data);
    return result;
  }
  int16_t add_at(int32_t record, const std::string& code) {
    if (lock_record(record, files.data) != 0) return -1;
    fill(code);
    const int16_t result = add_record_at(2, record, files.data);
    unlock_record(record, files.data);
    return result;
  }
  // After a run that gave `result`: the next use (the settling, with a rebuild first of an
  // index marked damaged) must find the files agreeing and the records as before a failure,
  // as after a success. Counts the run.
  void judge(int16_t result, const KeyedState& before, const KeyedState& after) {
    const bool rebuilt = keyed_state(files, kCapacity).damaged;
    if (rebuilt) {
      ASSERT_TRUE(rebuild_damaged_indexes(dir.path(), files, kCapacity, kNodes));
    }
    settle_header(files.data);
    const KeyedState state = keyed_state(files, kCapacity);
    const Records& expected = (result == 0 ? after : before).records;
    ++tried;
    failed += result != 0;
    damaged += rebuilt;
    silent += !state.problems.empty() || state.records != expected;
    EXPECT_TRUE(state.problems.empty()) << state.problems.front();
    EXPECT_EQ(state.records, expected) << "result " << result;
  }
  void figures(const std::string& trial, const char* runs) {
    trial::figures("record operations, " + trial + ": " + std::to_string(tried) + " " + runs + ", " +
                   std::to_string(failed) + " failures reported, " + std::to_string(damaged) +
                   " indexes left marked damaged (rebuilt), " + std::to_string(silent) + " not whole");
    EXPECT_EQ(silent, 0);
  }
  using Records = decltype(KeyedState::records);

  KeyedFiles files{true};
  int tried = 0, failed = 0, damaged = 0, silent = 0;
};

TEST_F(FaultTrial, EveryCallOfEveryOperationFailingOnceOrForGood) {
  struct Operation {
    const char* name;
    int records;                    // in the file before
    std::function<int16_t()> run;
  };
  // An add after a wait for the header gives it back before its keys.
  auto early = [&](const std::function<int16_t()>& run) {
    return [run] {
      give_headers_back_early_for_tests(true);
      const int16_t result = run();
      give_headers_back_early_for_tests(false);
      return result;
    };
  };
  const Operation operations[] = {
      {"add into a leaf with room", 1, [&] { return add("NEW"); }},
      {"add splitting both roots", 4, [&] { return add("NEW"); }},
      {"add rotating into a neighbour", 5, [&] { return add("C00"); }},
      {"add into a leaf after a wait", 1, early([&] { return add("NEW"); })},
      {"add splitting both roots after a wait", 4, early([&] { return add("NEW"); })},
      {"numbered add after a wait", 3, early([&] { return add_at(7, "NUM"); })},
      {"delete merging both trees to one leaf", 5, [&] { return remove(2); }},
      {"write changing the code", 5, [&] { return change(3, kCode, "Z99"); }},
      {"write changing the name", 5, [&] { return change(3, kName, "another name"); }},
      {"write changing no key", 5, [&] { return change(3, kCount, &kNewCount); }},
      {"numbered add", 3, [&] { return add_at(7, "NUM"); }},
  };
  for (const Operation& op : operations) {
    prepare(op.records);
    const KeyedState before = keyed_state(files, kCapacity);
    ASSERT_TRUE(before.problems.empty()) << op.name << ": " << before.problems.front();
    platform::reset_faults();
    ASSERT_EQ(op.run(), 0) << op.name;
    int64_t calls[static_cast<int>(Fault::count)];
    for (const trial::FaultKind& k : trial::kFaultKinds) calls[static_cast<int>(k.fault)] = platform::fault_calls(k.fault);
    const KeyedState after = keyed_state(files, kCapacity);
    ASSERT_TRUE(after.problems.empty()) << op.name << ": " << after.problems.front();
    ASSERT_NE(after.records, before.records) << op.name;
    for (const trial::FaultKind& k : trial::kFaultKinds) {
      for (int64_t nth = 1; nth <= calls[static_cast<int>(k.fault)]; ++nth) {
        for (bool persistent : {false, true}) {
          SCOPED_TRACE(std::string(op.name) + ": " + k.name + " call " + std::to_string(nth) +
                       (persistent ? " and after" : " once"));
          prepare(op.records);
          platform::inject_fault(k.fault, static_cast<int>(nth), k.error, persistent);
          const int16_t result = op.run();
          platform::reset_faults();
          judge(result, before, after);
        }
      }
    }
  }
  figures("every call failing", "runs");
}

// The file-size limit at every byte an add writes, for an add into a leaf with room and one
// that splits both indexes: a write reaching the limit is cut there (or refused, EFBIG, the
// disk full to the file services), and the promise is the same as for a failing call.
TEST_F(FaultTrial, FileSizeLimitAtEveryByteOfAnAddAndASplit) {
  signal(SIGXFSZ, SIG_IGN);
  struct Operation {
    const char* name;
    int records;
    bool early;   // as after a wait for the header
  } operations[] = {{"add into a leaf with room", 1, false},
                    {"add splitting both roots", 4, false},
                    {"add splitting both roots after a wait", 4, true}};
  rlimit unlimited{};
  getrlimit(RLIMIT_FSIZE, &unlimited);
  for (const Operation& op : operations) {
    give_headers_back_early_for_tests(op.early);
    prepare(op.records);
    const KeyedState before = keyed_state(files, kCapacity);
    ASSERT_EQ(add("NEW"), 0);
    const KeyedState after = keyed_state(files, kCapacity);
    // Every byte of every file the add writes lies below the largest of them.
    const auto largest = static_cast<rlim_t>(std::max<uintmax_t>(
        {std::filesystem::file_size(path("QPAY0101.DAT")), std::filesystem::file_size(path("QPAY0102.DAT")),
         std::filesystem::file_size(path("QPAY0103.DAT"))}));
    for (rlim_t limit = 0; limit <= largest; ++limit) {
      SCOPED_TRACE(std::string(op.name) + ", file size limit " + std::to_string(limit));
      prepare(op.records);
      rlimit cut = unlimited;
      cut.rlim_cur = limit;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
      const int16_t result = add("NEW");
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
      judge(result, before, after);
    }
  }
  figures("file-size limit at every byte", "limits");
}

}  // namespace
}  // namespace records_test
