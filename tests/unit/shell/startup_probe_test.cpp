// Processes of one station starting together, real processes, probe the same directory
// with the same probe file name: each sees the directory usable, though the others create,
// hold and remove the file around it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/startup.h"
#include "tests/support/platform_station.h"
#include "tests/support/services_fixture.h"

namespace {

constexpr int kProcesses = 8;
constexpr int kProbes = 150;

TEST(StartupProbe, ProcessesOfOneStationProbingTogetherAllFindTheDirectoryUsable) {
  platform_test::TempDir dir;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t pids[kProcesses];
  for (int p = 0; p < kProcesses; ++p) {
    pids[p] = fork();
    ASSERT_GE(pids[p], 0);
    if (pids[p] == 0) {
      close(go[1]);
      services_test::reset_services_state();
      char byte;
      if (read(go[0], &byte, 1) != 0) _exit(100);
      int refused = 0;
      for (int i = 0; i < kProbes; ++i) refused += probe_directory(dir.path()) != 0;
      _exit(refused);
    }
  }
  close(go[0]);
  close(go[1]);   // all start now
  int refused = 0;
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    refused += WEXITSTATUS(status);
  }
  EXPECT_EQ(refused, 0) << "of " << kProcesses * kProbes << " probes";
  EXPECT_EQ(platform_test::file_bytes(std::string(dir.path()) + "Q2YXTF 0.TMP", "gone"), "gone");
}

}  // namespace
