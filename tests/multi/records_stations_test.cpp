// Several stations (real processes) adding, changing and deleting records of one keyed file
// at once, with random pauses. Afterwards every record a station kept is on file exactly
// once, the header agrees with the slots, and the index holds exactly the live records' keys.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "core/show_message.h"
#include "core/station.h"
#include "platform/system.h"
#include "records/adds_under_way.h"
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "records/message.h"
#include "records/adds_under_way.h"
#include "records/record_file.h"
#include "records/region_lock.h"
#include "tests/support/platform_station.h"
#include "tests/support/records_fixture.h"
#include "tests/support/services_fixture.h"
#include "tests/unit/records/records_test_base.h"

namespace records_test {
namespace {

constexpr int kStations = 4;
constexpr int kSteps = 150;
constexpr int kMostOwned = 25;
constexpr int32_t kCapacity = kStations * kMostOwned + 20;

using Records = std::map<std::string, int32_t>;   // code -> slot

void lock_waiting(int32_t record, int16_t handle) {
  while (lock_record(record, handle) == 6) retry_pause();
}

std::string code_of(int16_t handle) {
  char code[kCodeLength + 1];
  field_get(2, kCode, code, handle);
  return code;
}

// One station's run; gives 0, or the step (+ 1) that failed.
int run_station(int station, const std::string& directory) {
  services_test::reset_records_state();
  clear_open_file_table();
  setenv("AUSER", directory.c_str(), 1);
  message_hold = 1;
  KeyedFiles files;
  if (files.open() != 0) return 1000;
  std::mt19937 random(static_cast<unsigned>(station * 7919 + 1));
  Records own;
  int next_id = 0;
  auto new_code = [&] {
    char code[kCodeLength + 1];
    std::snprintf(code, sizeof code, "S%d%04d", station, next_id++);
    return std::string(code);
  };
  for (int step = 0; step < kSteps; ++step) {
    platform::sleep_micros(static_cast<int>(random() % 800));
    const unsigned choice = random() % 10;
    if (own.empty() || (choice < 5 && own.size() < kMostOwned)) {
      const std::string code = new_code();
      clear_record_part(2, files.data);
      field_put(2, kCode, code.c_str(), files.data);
      field_put(2, kName, "added", files.data);
      int32_t slot = 0;
      if (record_op(2, &slot, files.data, 'A') != 0) return step + 1;
      own[code] = slot;
      continue;
    }
    auto it = own.begin();
    std::advance(it, static_cast<long>(random() % own.size()));
    int32_t slot = it->second;
    lock_waiting(slot, files.data);
    if (record_op(2, &slot, files.data, 'G') != 0 || code_of(files.data) != it->first) {
      return step + 1;
    }
    if (choice < 8) {
      std::string code = it->first;
      if (choice % 2 == 0) {
        code = new_code();
        field_put(2, kCode, code.c_str(), files.data);
      }
      field_put(2, kName, "changed", files.data);
      if (record_op(2, &slot, files.data, 'P') != 0) return step + 1;
      unlock_record(slot, files.data);
      own.erase(it);
      own[code] = slot;
    } else {
      if (record_op(2, &slot, files.data, 'D') != 0) return step + 1;
      own.erase(it);
    }
  }
  std::ofstream out(directory + "STATION" + std::to_string(station) + ".TXT");
  for (const auto& [code, slot] : own) out << code << ' ' << slot << '\n';
  files.close();
  return 0;
}

// A fresh directory named by AUSER, this station's state reset, messages held.
class RecordStations : public RecordsTest {};

TEST_F(RecordStations, ConcurrentChangesKeepFileHeaderAndIndexInStep) {
  write_keyed_fixture(dir.path(), kCapacity, 2 * kCapacity);

  pid_t pids[kStations];
  for (int s = 0; s < kStations; ++s) {
    pids[s] = fork();
    ASSERT_GE(pids[s], 0);
    if (pids[s] == 0) _exit(run_station(s, dir.path()) == 0 ? 0 : 1);
  }
  for (int s = 0; s < kStations; ++s) {
    int status = 0;
    ASSERT_EQ(waitpid(pids[s], &status, 0), pids[s]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "station " << s;
  }

  Records kept;
  for (int s = 0; s < kStations; ++s) {
    std::ifstream in(std::string(dir.path()) + "STATION" + std::to_string(s) + ".TXT");
    std::string code;
    int32_t slot;
    while (in >> code >> slot) kept[code] = slot;
  }

  KeyedFiles files;
  ASSERT_EQ(files.open(), 0);
  const KeyedContents contents = read_keyed_contents(files, kCapacity);
  ASSERT_EQ(contents.failure, 0);
  EXPECT_EQ(contents.twice, 0);
  EXPECT_GT(kept.size(), size_t{kStations});
  EXPECT_EQ(contents.on_file, kept);
  EXPECT_EQ(contents.header.in_use, static_cast<int32_t>(contents.on_file.size()));
  EXPECT_EQ(contents.header.last_used, contents.highest);
  EXPECT_EQ(contents.header.capacity, kCapacity);
  EXPECT_EQ(contents.indexed, contents.on_file);
  files.close();
}

// An add keeps the data file's header, marked with its slot, until its keys are in; one that
// had to wait for the header (another station's add was under way) counts its record and
// gives the header back before it enters its keys, its slot named beside the file, so that
// the stations' adds overlap. A station killed while entering its key leaves the mark or the
// entry; the next add undoes the cut-short one and takes its slot.
TEST_F(RecordStations, AddKilledWhileEnteringItsKeyIsUndoneByTheNextAdd) {
  for (const bool waited : {false, true}) {
    SCOPED_TRACE(waited ? "after waiting for the header" : "alone");
    write_keyed_fixture(dir.path(), 8, 16);
    // The adder is forked before anything is open: it shares no open file with this station.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t adder = fork();
    ASSERT_GE(adder, 0);
    if (adder == 0) {
      close(go[1]);
      services_test::reset_records_state();
      clear_open_file_table();
      setenv("AUSER", dir.path(), 1);
      message_hold = 1;
      KeyedFiles own;
      char byte;
      if (own.open() != 0 || read(go[0], &byte, 1) != 0) _exit(2);
      clear_record_part(2, own.data);
      field_put(2, kCode, "NEW001", own.data);
      int32_t slot = 0;
      _exit(record_op(2, &slot, own.data, 'A') == 0 ? 0 : 1);
    }
    close(go[0]);
    KeyedFiles files;
    ASSERT_EQ(files.open(), 0);
    ASSERT_EQ(lock_header(files.index), 0);
    if (waited) {
      ASSERT_EQ(lock_header(files.data), 0);
    }
    close(go[1]);   // the adder starts now and waits for the index (and the header)
    if (waited) {
      platform::sleep_micros(20000);
      ASSERT_EQ(unlock_record(0, files.data), 0);
    }

    // Its record is written into slot 1: the header held and marked with slot 1 (-(2 x 1 +
    // 0)), or counted and free again. A minute is only the limit of a hang.
    RecordHeader seen{};
    for (const int64_t until = platform::monotonic_ms() + 60000; platform::monotonic_ms() < until;) {
      uint8_t raw[16];
      if (record_is_live(1, files.data) != 0 && fs_peek(raw, 0, sizeof raw, files.data) == 0) seen = decode_record_header(raw);
      if (seen.next_free == (waited ? 2 : -2)) break;
      platform::sleep_micros(1000);
    }
    EXPECT_EQ(seen.next_free, waited ? 2 : -2);
    EXPECT_EQ(seen.in_use, waited ? 1 : 0);
    EXPECT_EQ(lock_record(0, files.data), waited ? FS_OK : FS_LOCKED);
    if (waited) {
      EXPECT_EQ(unlock_record(0, files.data), 0);
    }
    kill(adder, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(adder, &status, 0), adder);
    EXPECT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(unlock_record(0, files.index), 0);

    // An add named beside the file is taken for one still under way by a slow station until
    // it is older than a moment.
    if (waited) platform::sleep_micros((kSettleAfterMs + 1) * 1000);
    clear_record_part(2, files.data);
    field_put(2, kCode, "NEW002", files.data);
    int32_t slot = 0;
    ASSERT_EQ(record_op(2, &slot, files.data, 'A'), 0);
    EXPECT_EQ(slot, 1);
    uint8_t text[kKeyLength] = {};
    std::memcpy(text, "NEW001", kCodeLength);
    EXPECT_EQ(index_search(text, kCodeLength, 0, files.index), IDX_NOT_FOUND);
    std::memcpy(text, "NEW002", kCodeLength);
    EXPECT_EQ(index_search(text, kCodeLength, 0, files.index), 1);
    RecordHeader header{};
    ASSERT_EQ(read_header(&header, files.data), 0);
    EXPECT_EQ(header.in_use, 1);
    EXPECT_EQ(header.next_free, 2);
    files.close();
  }
}

// A station waiting for a header another station holds for long (at a prompt, say) sleeps
// between its attempts instead of spinning on the processor the holder needs.
TEST_F(RecordStations, WaiterForAHeaderHeldLongUsesLittleProcessor) {
  write_keyed_fixture(dir.path(), 8, 16);
  KeyedFiles files;
  ASSERT_EQ(files.open(), 0);
  ASSERT_EQ(lock_header(files.data), 0);
  const pid_t waiter = fork();
  ASSERT_GE(waiter, 0);
  if (waiter == 0) {
    clear_open_file_table();
    KeyedFiles own;
    if (own.open() != 0) _exit(2);
    struct rusage before {}, after {};
    getrusage(RUSAGE_SELF, &before);
    if (lock_header(own.data) != 0) _exit(3);
    getrusage(RUSAGE_SELF, &after);
    auto micros = [](const struct rusage& r) {
      return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000L + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
    };
    // Half a second of waiting, at most a fifth of it on the processor.
    _exit(micros(after) - micros(before) < 100000 ? 0 : 1);
  }
  platform::sleep_micros(500000);
  ASSERT_EQ(unlock_record(0, files.data), 0);
  int status = 0;
  ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  files.close();
}

}  // namespace
}  // namespace records_test
