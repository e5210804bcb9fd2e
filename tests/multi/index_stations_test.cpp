// Several stations adding and removing keys of one index at once: the header lock serialises
// them, so every key ends up in the tree once and the tree stays sound.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/station.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_check.h"
#include "records/index_file.h"
#include "tests/support/index_fixture.h"

namespace {

constexpr int kStations = 4;
constexpr int kKeysEach = 150;

// A station: its own open of the file, then its keys in, every other one out again.
int station(const std::string& path, int number, int node_size, int key_length) {
  std::vector<char> name(path.begin(), path.end());
  name.push_back(0);
  int16_t handle = -1;
  if (fs_open(name.data(), 0, &handle) != 0) return 1;
  open_file_table()[handle].record_length = static_cast<uint16_t>(node_size);
  for (int i = 0; i < kKeysEach; ++i) {
    const std::string key = index_test::make_key("S" + std::to_string(i % 7), number * 1000 + i, key_length);
    if (index_insert(reinterpret_cast<const uint8_t*>(key.data()), handle) != 0) return 2;
    if (i % 2 == 1) {
      const std::string old = index_test::make_key("S" + std::to_string((i - 1) % 7), number * 1000 + i - 1, key_length);
      if (index_delete(reinterpret_cast<const uint8_t*>(old.data()), handle) != 0) return 3;
    }
  }
  return 0;
}

TEST(IndexStations, ConcurrentUpdatesKeepEveryKeyOnce) {
  index_test::IndexFile index(index_test::IndexSpec{8, 4, 400, 0, 10});
  std::vector<pid_t> children;
  for (int s = 1; s <= kStations; ++s) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(station(index.path(), s, index.node_size(), index.key_length()));
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::vector<std::string> keys;
  const IndexReport report = check_index(index.handle(), &keys);
  ASSERT_TRUE(report.sound) << report.problem;
  std::vector<std::string> expected;
  for (int s = 1; s <= kStations; ++s)
    for (int i = 1; i < kKeysEach; i += 2)
      expected.push_back(index_test::make_key("S" + std::to_string(i % 7), s * 1000 + i, index.key_length()));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys, expected);
}

}  // namespace
