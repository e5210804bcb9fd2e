// Stations (real processes) adding the same codes to one keyed file at once through the
// maintenance frame's keyed add: every code ends up on file and in the index exactly once,
// added by one station while every other station is told it is on file; and a second add
// waits at the serialising file's header while the first is under way.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "core/show_message.h"
#include "payroll/keyed_file.h"
#include "platform/system.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "tests/support/platform_station.h"
#include "tests/support/records_fixture.h"
#include "tests/support/services_fixture.h"

namespace records_test {
namespace {

constexpr int kStations = 4;
constexpr int kCodes = 40;
constexpr int32_t kCapacity = kCodes + 10;
// The file whose header lock serialises the adds, as the deduction type file does for the
// workers' compensation codes.
constexpr uint8_t kSerialFile = 3;
constexpr int kSerialRecordLength = 16;

void write_fixture(const std::string& directory) {
  std::vector<FileSpec> files = keyed_files();
  files.push_back(FileSpec{kSerialFile, kSerialRecordLength, 'M', 1, {},
                           {{1, 'J', 4}, {2, 'J', 4}, {3, 'J', 4}, {4, 'J', 4}},
                           {{20, 'T', 4}}});
  write_path_table(directory, {directory});
  write_dictionary(directory + "QPAY01FR.DAT", files);
  write_data_file(directory + "QPAY0101.DAT", kDataRecordLength, kCapacity);
  write_index_file(directory + "QPAY0102.DAT", kKeyLength, 4, 2 * kCapacity);
  write_data_file(directory + "QPAY0103.DAT", kSerialRecordLength, 1);
}

char no_key_text[kCodeLength + 1];
void nothing() {}

struct Files {
  int16_t data = -1, index = -1, serial = -1;
  FileListEntry list[4] = {{kDataFile, 0, 0, &data},
                           {kIndexFile, 0, 0, &index},
                           {kSerialFile, 0, 0, &serial},
                           {0, 0, 0, nullptr}};
  int16_t open() { return open_file_list("QPAY", "01", list); }
  KeyedFile keyed() { return keyed_file(data, index, serial, kCode, no_key_text, nothing, nothing); }
};

// A station's start in a forked process.
void start_station(const std::string& directory) {
  services_test::reset_records_state();
  clear_open_file_table();
  setenv("AUSER", directory.c_str(), 1);
  message_hold = 1;
}

int16_t add_code(Files& files, KeyedFile& file, const char* code) {
  clear_record_part(2, files.data);
  field_put(2, kCode, code, files.data);
  int32_t slot = 0;
  return add_keyed_record(file, &slot);
}

// One station's run: tries to add every code, in its own order. Writes how many it added
// and how many it was refused as on file; gives 0, or 1 + the code whose add failed.
int run_station(int station, const std::string& directory) {
  start_station(directory);
  Files files;
  if (files.open() != 0) return 1000;
  KeyedFile file = files.keyed();
  std::vector<int> order(kCodes);
  for (int i = 0; i < kCodes; ++i) order[i] = i;
  std::mt19937 random(static_cast<unsigned>(station * 7919 + 1));
  std::shuffle(order.begin(), order.end(), random);
  int added = 0, on_file = 0;
  for (int n : order) {
    char code[kCodeLength + 1];
    std::snprintf(code, sizeof code, "C%03d", n);
    const int16_t result = add_code(files, file, code);
    if (result == 0) ++added;
    else if (result == 100) ++on_file;
    else return n + 1;
    platform::sleep_micros(static_cast<int>(random() % 300));
  }
  std::ofstream(directory + "STATION" + std::to_string(station) + ".TXT") << added << ' '
                                                                           << on_file << '\n';
  close_file_list(files.list);
  return 0;
}

TEST(KeyedAddStations, EveryCodeIsAddedOnceWhateverTheStationsRace) {
  platform_test::TempDir dir;
  services_test::reset_records_state();
  clear_open_file_table();
  setenv("AUSER", dir.path(), 1);
  message_hold = 1;
  write_fixture(dir.path());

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
  int added = 0, on_file = 0;
  for (int s = 0; s < kStations; ++s) {
    std::ifstream in(std::string(dir.path()) + "STATION" + std::to_string(s) + ".TXT");
    int a = 0, o = 0;
    in >> a >> o;
    added += a;
    on_file += o;
  }
  EXPECT_EQ(added, kCodes);
  EXPECT_EQ(on_file, (kStations - 1) * kCodes);

  KeyedFiles files;
  ASSERT_EQ(files.open(), 0);
  const KeyedContents contents = read_keyed_contents(files, kCapacity);
  ASSERT_EQ(contents.failure, 0);
  EXPECT_EQ(contents.twice, 0);
  EXPECT_EQ(contents.on_file.size(), static_cast<size_t>(kCodes));
  EXPECT_EQ(contents.indexed, contents.on_file);
  EXPECT_EQ(contents.header.in_use, kCodes);
  files.close();
}

// While one station's add of a code is under way (it holds the serialising header), another
// station's add of the same code waits there: it writes nothing, and once the first has added
// the code it finds it on file.
TEST(KeyedAddStations, ASecondAddWaitsAtTheSerialisingHeader) {
  platform_test::TempDir dir;
  start_station(dir.path());
  write_fixture(dir.path());
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  // Forked before anything is open: the second station shares no open file with this one.
  const pid_t second = fork();
  ASSERT_GE(second, 0);
  if (second == 0) {
    close(go[1]);
    start_station(dir.path());
    Files files;
    char byte;
    if (files.open() != 0 || read(go[0], &byte, 1) != 0) _exit(2);
    KeyedFile file = files.keyed();
    _exit(add_code(files, file, "C001") == 100 ? 0 : 1);
  }
  close(go[0]);
  Files files;
  ASSERT_EQ(files.open(), 0);
  KeyedFile file = files.keyed();
  ASSERT_EQ(lock_record(0, files.serial), 0);   // this station's add has begun
  close(go[1]);                                  // the second station's begins now
  platform::sleep_micros(200000);
  RecordHeader header{};
  ASSERT_EQ(read_header(&header, files.data), 0);
  EXPECT_EQ(header.in_use, 0);
  EXPECT_EQ(waitpid(second, nullptr, WNOHANG), 0);
  // This station's add goes on under its lock and gives the lock back when done.
  ASSERT_EQ(add_code(files, file, "C001"), 0);
  int status = 0;
  ASSERT_EQ(waitpid(second, &status, 0), second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  KeyedFiles keyed;
  ASSERT_EQ(keyed.open(), 0);
  const KeyedContents contents = read_keyed_contents(keyed, kCapacity);
  EXPECT_EQ(contents.twice, 0);
  EXPECT_EQ(contents.on_file.size(), 1u);
  EXPECT_EQ(contents.indexed, contents.on_file);
  keyed.close();
}

}  // namespace
}  // namespace records_test
