// Test helpers of the module menu.
#include "tests/support/menu_install.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/shell_process.h"

namespace menu_test {

namespace {

// Without QPAY_SOURCE the sources are looked for in ./data, under the current directory.
std::string source_data() {
  const char* source = std::getenv("QPAY_SOURCE");
  return std::string(source ? source : ".") + "/data";
}

}  // namespace

// Throws only for a failed mkdtemp by its own check; a tool that ends with another status than 0
// leaves ok() false, so tests should ask it first.
Installation::Installation() {
  char pattern[] = "/tmp/menu_install_XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  base_ = pattern;
  // The root is a subdirectory that does not exist yet: the tool makes it, and removing base_
  // takes it away again.
  root_ = base_ + "/demo/";
  shell_test::ProcessRun run;
  run.argv = {shell_test::bin("qpay-admin"), "init", root_, "--demo", "--data", source_data(),
              "--progs", programs()};
  // Settings from the environment of the test run would otherwise reach the tool.
  run.unset = {"AUSER", "AFILES", "APROGS", "ADATA", "QPAY_SOURCES"};
  run.timeout_ms = 20000;
  shell_test::ProcessResult result = shell_test::run_process(run);
  ok_ = result.status == 0;
  error_ = result.output;
}

Installation::~Installation() {
  // With an error code given, a failed removal is not thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(base_, ignored);
}

std::string Installation::programs() const {
  std::string dir = shell_test::bin("");
  return dir.empty() || dir.back() == '/' ? dir : dir + "/";
}

std::map<std::string, std::string> Installation::environment(int station) const {
  return {{"AUSER", user()},
          {"AFILES", root_ + "files/"},
          {"APROGS", programs()},
          {"ADATA", root_ + "data/"},
          {"TERMNO", std::to_string(station)}};
}

// Replaces error_ on success too, and leaves ok_ as the constructor set it.
bool Installation::admin(const std::vector<std::string>& args) {
  shell_test::ProcessRun run;
  run.argv = {shell_test::bin("qpay-admin")};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.argv.insert(run.argv.end(), {"--dir", root_});
  run.unset = {"AUSER", "AFILES", "APROGS", "ADATA"};
  shell_test::ProcessResult result = shell_test::run_process(run);
  error_ = result.output;
  return result.status == 0;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Installation::read_user(const std::string& name) const {
  std::ifstream in(user() + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Installation::write_user(const std::string& name, const std::string& bytes) const {
  std::ofstream out(user() + name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace menu_test
