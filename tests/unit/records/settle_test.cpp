// The settling of an operation a stopped station left marked in the header: each case lays
// out a file as an add, a delete or a write of a changed key leaves it when its station stops
// after some of its steps, and the next holder of the header must leave the records, both key
// indexes and the counts agreeing: an add undone, a delete or write as the slot shows it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "platform/dos_file.h"
#include "platform/system.h"
#include "records/adds_under_way.h"
#include "records/byte_order.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "tests/support/index_fixture.h"
#include "tests/unit/records/records_test_base.h"

namespace records_test {
namespace {

using Live = std::map<int32_t, std::string>;   // slot -> code

class SettleTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    write_keyed_fixture(dir.path(), 8, 32, true);
    ASSERT_EQ(files.open(), 0);
    base = {{1, "AAA"}, {2, "BBB"}};
    for (const auto& [slot, code] : base) ASSERT_EQ(add(code), slot);
  }
  void TearDown() override {
    files.close();
    RecordsTest::TearDown();
  }
  static std::string name_of(const std::string& code) { return "name of " + code; }
  int32_t add(const std::string& code) {
    fill(code);
    int32_t record = 0;
    EXPECT_EQ(record_op(2, &record, files.data, 'A'), 0);
    return record;
  }
  // The record of the code in the data buffer.
  void fill(const std::string& code) {
    clear_record_part(2, files.data);
    field_put(2, kCode, code.c_str(), files.data);
    field_put(2, kName, name_of(code).c_str(), files.data);
  }
  // Steps of the operations, done by hand: the record's bytes and each key.
  void put_record(int32_t slot, const std::string& code) {
    fill(code);
    ASSERT_EQ(fs_write(find_descriptor(2, 0, files.data)->place, slot, kDataRecordLength, files.data), 0);
  }
  void free_slot(int32_t slot) {
    const std::string free(kDataRecordLength, '\xff');
    ASSERT_EQ(fs_write(free.data(), slot, kDataRecordLength, files.data), 0);
  }
  std::string code_key(const std::string& code, int32_t slot) const {
    return index_test::make_key(code, slot, kKeyLength);
  }
  std::string name_key(const std::string& code, int32_t slot) const {
    return index_test::make_key(name_of(code), slot, kNameKeyLength);
  }
  void keys(bool in, const std::string& code, int32_t slot, bool code_index, bool name_index) {
    auto apply = [&](const std::string& key, int16_t index) {
      const auto* k = reinterpret_cast<const uint8_t*>(key.data());
      ASSERT_EQ(in ? index_insert(k, index) : index_delete(k, index), 0);
    };
    if (code_index) apply(code_key(code, slot), files.index);
    if (name_index) apply(name_key(code, slot), files.name_index);
  }
  RecordHeader header() {
    RecordHeader h{};
    EXPECT_EQ(read_header(&h, files.data), 0);
    return h;
  }
  void put_mark(int32_t slot, bool was_live) {
    uint8_t raw[4];
    put_be32(raw, -(2 * slot + (was_live ? 1 : 0)));
    ASSERT_EQ(fs_write(raw, 0, 4, files.data), 0);
  }
  void put_counts(int32_t in_use, int32_t last_used) {
    RecordHeader h = header();
    h.in_use = in_use;
    h.last_used = last_used;
    uint8_t raw[kRecordHeaderLength];
    encode_record_header(h, raw);
    ASSERT_EQ(fs_write(raw, 0, kRecordHeaderLength, files.data), 0);
  }
  // In a child process: a station of its own, with its own open files and side page entry.
  bool become_station() {
    RecordsTest::SetUp();
    return files.open() == 0 && adds_take_entry(files.data) == 0;
  }
  // A station of its own, in a child process, takes the side page entry, does the steps of an
  // add by hand, its entry naming `noted` (0: none), and dies with the entry left as it is.
  void leave_in_dying_station(int32_t noted, const std::function<void()>& steps) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (!become_station() || adds_note(files.data, noted) != 0) _exit(2);
      steps();
      _exit(::testing::Test::HasFailure() ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Every key of an index, in order.
  std::vector<std::string> index_keys(int16_t index, int key_length) {
    std::vector<std::string> out;
    std::string text(static_cast<size_t>(key_length), '\0');
    auto* t = reinterpret_cast<uint8_t*>(text.data());
    for (int32_t r = index_search(t, 0, 0, index); r > 0; r = index_search(t, static_cast<int16_t>(key_length), 1, index))
      out.push_back(text);
    return out;
  }
  // The live records, checked against the header and both indexes.
  Live expect_agreeing() {
    Live live;
    int32_t highest = 0;
    std::vector<std::string> codes, names;
    for (int32_t slot = 1; slot <= 8; ++slot) {
      if (record_is_live(slot, files.data) != REC_SLOT_IN_USE) continue;
      int32_t record = slot;
      EXPECT_EQ(record_op(2, &record, files.data, 'g'), 0);
      char code[kCodeLength + 1];
      field_get(2, kCode, code, files.data);
      std::string c(code);
      while (!c.empty() && c.back() == ' ') c.pop_back();
      live[slot] = c;
      highest = slot;
      codes.push_back(code_key(c, slot));
      names.push_back(name_key(c, slot));
    }
    std::sort(codes.begin(), codes.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(index_keys(files.index, kKeyLength), codes);
    EXPECT_EQ(index_keys(files.name_index, kNameKeyLength), names);
    const RecordHeader h = header();
    EXPECT_EQ(h.in_use, static_cast<int32_t>(live.size()));
    EXPECT_EQ(h.last_used, highest);
    EXPECT_EQ(h.capacity, 8);
    EXPECT_GE(h.next_free, 1);
    return live;
  }

  KeyedFiles files{true};
  Live base;
};

TEST_F(SettleTest, EachCutShortOperationEndsAsTheSlotShows) {
  struct Case {
    const char* name;
    std::function<void()> leave;   // the steps done before the station stopped
    Live after;                    // with AAA at 1 and BBB at 2 before
  } cases[] = {
      {"add marked, nothing more", [&] { put_mark(3, false); }, base},
      {"add with its record written",
       [&] { put_mark(3, false); put_record(3, "CCC"); }, base},
      {"add with one key in",
       [&] { put_mark(3, false); put_record(3, "CCC"); keys(true, "CCC", 3, true, false); }, base},
      {"add with every key in, header not written",
       [&] { put_mark(3, false); put_record(3, "CCC"); keys(true, "CCC", 3, true, true); }, base},
      {"delete marked, nothing more", [&] { put_mark(2, true); }, base},
      {"delete with one key out", [&] { put_mark(2, true); keys(false, "BBB", 2, true, false); }, base},
      {"delete with its slot freed",
       [&] { put_mark(2, true); keys(false, "BBB", 2, true, true); free_slot(2); }, {{1, "AAA"}}},
      {"change with the new key in, the record not written",
       [&] {
         put_mark(2, true);
         keys(false, "BBB", 2, true, false);
         keys(true, "XXX", 2, true, false);
       },
       base},
      {"change with the record written, the second key still old",
       [&] {
         put_mark(2, true);
         keys(false, "BBB", 2, true, false);
         keys(true, "XXX", 2, true, false);
         put_record(2, "XXX");
       },
       {{1, "AAA"}, {2, "XXX"}}},
      {"a mark naming no slot of the file", [&] { put_mark(40, false); }, base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.leave();
    EXPECT_LT(header().next_free, 0);
    EXPECT_EQ(settle_header(files.data), 0);
    EXPECT_EQ(expect_agreeing(), c.after);
  }
}

// An add marks the header while it writes its record, names the slot in its station's entry
// beside the file before the header counts it, gives the header back and enters the keys.
// Each case leaves a file as a station stopped after some of these steps leaves it; the next
// holder of the header undoes the add, with the counts as they were before it.
TEST_F(SettleTest, EachAddLeftUndoneByADeadStationIsUndone) {
  struct Case {
    const char* name;
    int32_t noted;
    std::function<void()> steps;
  } cases[] = {
      {"named, nothing else written", 3, [] {}},
      {"marked, the record written, named", 3, [&] { put_mark(3, false); put_record(3, "CCC"); }},
      {"counted, no key in", 3, [&] { put_record(3, "CCC"); put_counts(3, 3); }},
      {"counted, one key in", 3,
       [&] { put_record(3, "CCC"); put_counts(3, 3); keys(true, "CCC", 3, true, false); }},
      {"counted, every key in", 3,
       [&] { put_record(3, "CCC"); put_counts(3, 3); keys(true, "CCC", 3, true, true); }},
      {"being undone: the keys out, marked with the counts before", 3,
       [&] { put_record(3, "CCC"); put_mark(3, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    leave_in_dying_station(c.noted, c.steps);
    EXPECT_EQ(settle_header(files.data), 0);
    EXPECT_EQ(expect_agreeing(), base);
    EXPECT_EQ(add("DDD"), 3);
  }
}

// A station slow in entering an add's keys is not undone: the add stays while the station
// lives, the next adds passing it by, and is undone once the station is gone. An operation on
// its record settles it at once.
TEST_F(SettleTest, AddLeftByALiveStationStaysUntilItDies) {
  auto leave = [&](int* go) -> pid_t {
    const pid_t child = pipe(go) == 0 ? fork() : -1;
    if (child < 0) return child;
    if (child == 0) {
      close(go[1]);
      if (!become_station() || lock_record(3, files.data) != 0 || adds_note(files.data, 3) != 0) _exit(2);
      put_record(3, "CCC");
      put_counts(3, 3);
      keys(true, "CCC", 3, true, false);
      char byte;
      _exit(read(go[0], &byte, 1) == 0 ? 0 : 3);
    }
    close(go[0]);
    // The station's add is under way once its key is in.
    uint8_t text[kKeyLength] = {};
    std::memcpy(text, "CCC", 3);
    while (index_search(text, 3, 0, files.index) != 3) platform::sleep_micros(1000);
    return child;
  };
  int go[2];
  pid_t child = leave(go);
  ASSERT_GT(child, 0);
  platform::sleep_micros((kSettleAfterMs + 1) * 1000);
  EXPECT_EQ(add("DDD"), 4);
  close(go[1]);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  platform::sleep_micros((kSettleAfterMs + 1) * 1000);
  EXPECT_EQ(add("EEE"), 3);
  EXPECT_EQ(expect_agreeing(), (Live{{1, "AAA"}, {2, "BBB"}, {3, "EEE"}, {4, "DDD"}}));

  TearDown();
  SetUp();
  child = leave(go);
  ASSERT_GT(child, 0);
  close(go[1]);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  ASSERT_EQ(lock_record(3, files.data), 0);
  int32_t record = 3;
  EXPECT_EQ(record_op(2, &record, files.data, 'D'), 0);
  EXPECT_EQ(expect_agreeing(), base);
}

// The side page's open or sizing failing, or every entry taken by other stations: the
// change gives the failure and the file is as before.
TEST_F(SettleTest, AddWithoutAnEntryFailsChangingNothing) {
  struct Case {
    const char* name;
    platform::Fault kind;
    int errno_value;
    int16_t result;
  } cases[] = {
      {"open", platform::Fault::open, EACCES, FS_DENIED},
      {"sizing", platform::Fault::write, ENOSPC, FS_DISK_FULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    files.close();
    ASSERT_EQ(files.open(), 0);
    platform::inject_fault(c.kind, 1, c.errno_value);
    fill("CCC");
    int32_t record = 0;
    EXPECT_EQ(record_op(2, &record, files.data, 'A'), c.result);
    EXPECT_EQ(expect_agreeing(), base);
  }
  files.close();
  ASSERT_EQ(files.open(), 0);
  std::vector<int> others;
  for (int e = 0; e < 127; ++e) {
    others.push_back(::open((data_path() + ".ADDS").c_str(), O_RDWR));
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_start = 32 + 32 * e;
    lock.l_len = 1;
    ASSERT_EQ(fcntl(others.back(), F_OFD_SETLK, &lock), 0);
  }
  fill("CCC");
  int32_t record = 0;
  EXPECT_EQ(record_op(2, &record, files.data, 'A'), FS_TOO_MANY);
  for (int fd : others) ::close(fd);
  EXPECT_EQ(add("CCC"), 3);
}

// The next add settles first and then takes the slot the undone add had left.
TEST_F(SettleTest, NextAddUndoesTheAddCutShortAndReusesItsSlot) {
  put_mark(3, false);
  put_record(3, "CCC");
  keys(true, "CCC", 3, true, false);
  EXPECT_EQ(add("DDD"), 3);
  EXPECT_EQ(expect_agreeing(), (Live{{1, "AAA"}, {2, "BBB"}, {3, "DDD"}}));
}

// A record an add cut short left, held by a station that found it by its key, keeps the
// operations that need the header waiting (6) until it is let go; the mark stays meanwhile.
TEST_F(SettleTest, HeldRecordOfAnAddCutShortWaitsForItsHolder) {
  put_mark(3, false);
  put_record(3, "CCC");
  keys(true, "CCC", 3, true, true);
  int16_t other = -1;
  {
    std::string name = path("QPAY0101.DAT");
    ASSERT_EQ(fs_open(name.data(), 0, &other), 0);
    open_file_table()[other].record_length = kDataRecordLength;
    ASSERT_EQ(fs_lock(3, kDataRecordLength, other), 0);
  }
  EXPECT_EQ(settle_header(files.data), FS_LOCKED);
  EXPECT_LT(header().next_free, 0);
  ASSERT_EQ(fs_unlock(3, kDataRecordLength, other), 0);
  fs_close(other);
  EXPECT_EQ(settle_header(files.data), 0);
  EXPECT_EQ(expect_agreeing(), base);
}

// A write of a changed key by the station that holds the record of an add cut short (it found
// the record by a key): the settling undoes the add, and the write finds it gone.
TEST_F(SettleTest, WriteOfTheRecordOfAnAddCutShortFindsItGone) {
  put_mark(3, false);
  put_record(3, "CCC");
  keys(true, "CCC", 3, true, true);
  ASSERT_EQ(lock_record(3, files.data), 0);
  int32_t record = 3;
  ASSERT_EQ(record_op(2, &record, files.data, 'g'), 0);
  field_put(2, kCode, "YYY", files.data);
  EXPECT_EQ(record_op(2, &record, files.data, 'P'), REC_NOT_ON_FILE);
  unlock_record(3, files.data);
  EXPECT_EQ(expect_agreeing(), base);
}

}  // namespace
}  // namespace records_test
