/*
 * Runs the administration tool through the shell, and makes, copies, patches and removes the
 * installations its tests work on.
 */
#include "tests/unit/admin/admin_fixture.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string source_data() {
  const char* s = std::getenv("QPAY_SOURCE");
  return std::string(s ? s : QPAY_TEST_SOURCE_DIR) + "/data/";
}

int run_admin(const std::string& args, std::string* out) {
  const char* bin = std::getenv("QPAY_BIN");
  std::string command = std::string(bin ? bin : ".") + "/qpay-admin " + args + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
  int status = pclose(p);
  if (out) *out = text;
  // A shell ended by a signal gives -1, which no exit status can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string temp_dir() {
  // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable string.
  std::string pattern = (fs::temp_directory_path() / "qpay-admin-XXXXXX").string();
  return mkdtemp(pattern.data());
}

void remove_tree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

void copy_installation(const std::string& from, const std::string& to) {
  fs::copy(from, to, fs::copy_options::recursive);
  // Until its path table is changed, the copy still leads to the data directory of the
  // installation it came from.
  ASSERT_EQ(run_admin("path 2 " + to + "/data --dir " + to), 0);
}

void patch(const std::string& path, long offset, const std::string& bytes) {
  // Opening with in as well as out keeps the other bytes; out alone would empty the file.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(f) << path;
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

