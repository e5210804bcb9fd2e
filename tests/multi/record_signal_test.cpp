// A station ended by the signals of a closing terminal or a kill (HUP, TERM) while it adds
// records one after another: the add under way is finished first, so afterwards the header
// counts exactly the records on file, the index holds exactly their keys, and every add the
// station saw succeed is there (with at most the one it did not live to see).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/show_message.h"
#include "platform/signals.h"
#include "platform/system.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "tests/support/platform_station.h"
#include "tests/support/records_fixture.h"
#include "tests/support/services_fixture.h"

namespace records_test {
namespace {

constexpr int32_t kCapacity = 6000;

std::string code_for(int i) {
  char code[kCodeLength + 1];
  std::snprintf(code, sizeof code, "C%05d", i);
  return code;
}

// Adds records until a signal ends the station, writing the number of each add that
// succeeded to `acks`.
[[noreturn]] void add_until_ended(const std::string& directory, int acks) {
  services_test::reset_records_state();
  clear_open_file_table();
  setenv("AUSER", directory.c_str(), 1);
  message_hold = 1;
  platform::route_signals([](int signal_number) { platform::exit_after_signal(signal_number); });
  KeyedFiles files;
  if (files.open() != 0) _exit(2);
  for (int i = 0; i < kCapacity; ++i) {
    clear_record_part(2, files.data);
    field_put(2, kCode, code_for(i).c_str(), files.data);
    int32_t slot = 0;
    if (record_op(2, &slot, files.data, 'A') != 0) _exit(3);
    if (write(acks, &i, sizeof i) != sizeof i) _exit(4);
  }
  _exit(5);
}

TEST(RecordSignals, HangupOrTerminateLetsTheAddUnderWayFinish) {
  int rounds_cut = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    platform_test::TempDir dir;
    services_test::reset_records_state();
    clear_open_file_table();
    setenv("AUSER", dir.path(), 1);
    message_hold = 1;
    write_keyed_fixture(dir.path(), kCapacity, kCapacity);
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    const pid_t station = fork();
    ASSERT_GE(station, 0);
    if (station == 0) {
      close(acks[0]);
      add_until_ended(dir.path(), acks[1]);
    }
    close(acks[1]);
    // Some adds in, then the signal, at a moment that differs from round to round.
    int acknowledged = 0;
    for (int i; acknowledged < 50 + 37 * round && read(acks[0], &i, sizeof i) == sizeof i;) ++acknowledged;
    platform::sleep_micros(97 * round);
    kill(station, round % 2 == 0 ? SIGHUP : SIGTERM);
    for (int i; read(acks[0], &i, sizeof i) == sizeof i;) ++acknowledged;
    close(acks[0]);
    int status = 0;
    ASSERT_EQ(waitpid(station, &status, 0), station);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);

    KeyedFiles files;
    ASSERT_EQ(files.open(), 0);
    const KeyedContents contents = read_keyed_contents(files, kCapacity);
    files.close();
    ASSERT_EQ(contents.failure, 0);
    const auto on_file = static_cast<int>(contents.on_file.size());
    EXPECT_TRUE(on_file == acknowledged || on_file == acknowledged + 1) << on_file << " vs " << acknowledged;
    rounds_cut += on_file == acknowledged + 1;
    for (int i = 0; i < acknowledged; ++i) EXPECT_EQ(contents.on_file.count(code_for(i)), 1u) << i;
    EXPECT_EQ(contents.header.in_use, on_file);
    EXPECT_EQ(contents.header.last_used, contents.highest);
    EXPECT_TRUE(contents.indexed == contents.on_file)
        << contents.indexed.size() << " keys for " << on_file << " records";
  }
  // In most rounds the signal met an add under way.
  EXPECT_GT(rounds_cut, 0);
}

}  // namespace
}  // namespace records_test
