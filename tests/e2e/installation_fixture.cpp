// A fresh demo installation per test, built and inspected through the administration tool.
#include "tests/e2e/installation_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/shell_process.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// Gives each test a temporary directory of its own, holding links to the programs, the
// installation and, if the test edits the data sources, a copy of those. The constructor stops at
// the first step that fails and leaves the reason in error_, so that has to be looked at before
// anything else is used. Afterwards records() and consistent() run the tool through admin() and
// interpret its answer, while station() supplies the environment for a program under test. The
// destructor removes the whole directory.
std::string trimmed(const std::string& s) {
  const size_t start = s.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  return s.substr(start, s.find_last_not_of(" \t\r") - start + 1);
}

// The variables env.sh exports, each line of the form: export NAME='VALUE'
Env read_environment(const std::string& path) {
  // Lines of another form are skipped, and an unreadable file gives an empty map, which the
  // constructor then rejects for lacking AUSER.
  Env env;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::string prefix = "export ";
    const size_t equals = line.find("='");
    if (line.compare(0, prefix.size(), prefix) != 0 || equals == std::string::npos ||
        line.back() != '\'')
      continue;
    // In export AUSER='/x/' the =' stands at 12: the name is the 5 characters from 7, the value
    // the 18 - 12 - 3 = 3 characters from 14.
    env[line.substr(prefix.size(), equals - prefix.size())] =
        line.substr(equals + 2, line.size() - equals - 3);
  }
  return env;
}

}  // namespace

// Lines are compared without surrounding blanks or a trailing CR, so `line` must be given trimmed.
// Every match is replaced, and `replacement` goes in as it stands, without the old indentation.
bool replace_source_line(const std::string& file, const std::string& line,
                         const std::string& replacement) {
  std::ifstream in(file);
  std::string out;
  bool found = false;
  for (std::string l; std::getline(in, l);) {
    const bool match = trimmed(l) == line;
    found = found || match;
    out += (match ? replacement : l) + "\n";
  }
  in.close();
  std::ofstream(file, std::ios::trunc) << out;
  return found;
}

Installation::Installation(const std::function<void(const std::string&)>& edit_sources) {
  char pattern[] = "/tmp/e2e_install_XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    error_ = "mkdtemp failed";
    return;
  }
  base_ = pattern;
  root_ = base_ + "/inst";
  const char* source = std::getenv("QPAY_SOURCE");
  // Without QPAY_SOURCE this stays empty and the tool is run without --data.
  if (source && *source) sources_ = std::string(source) + "/data";
  if (edit_sources) {
    if (sources_.empty()) {
      error_ = "QPAY_SOURCE is not set: no data sources to copy";
      return;
    }
    // The test edits a copy, so the source tree shared by all tests stays as it was.
    const std::string copy = base_ + "/data";
    std::error_code ec;
    fs::copy(sources_, copy, fs::copy_options::recursive, ec);
    if (ec) {
      error_ = "cannot copy " + sources_ + ": " + ec.message();
      return;
    }
    sources_ = copy;
    edit_sources(copy);
  }
  // The programs run from a directory of the installation's own (links to the build's), so
  // that the start-up probe files of a station never meet those of another test's station.
  const std::string programs = base_ + "/bin";
  std::error_code ec;
  fs::create_directory(programs, ec);
  for (const char* name : {"QPAY0002", "QPAY0102", "QOMNIC", "QOMNI"}) {
    // The target is made absolute because a relative link would be resolved from the new
    // directory. A program that was not built is left out without an error.
    if (fs::exists(bin(name))) fs::create_symlink(fs::absolute(bin(name)), programs + "/" + name, ec);
    if (ec) {
      error_ = "cannot link the programs into " + programs + ": " + ec.message();
      return;
    }
  }
  std::vector<std::string> args = {"init", root_, "--demo", "--progs", programs};
  if (!sources_.empty()) args.insert(args.end(), {"--data", sources_});
  std::string output;
  if (admin(args, &output) != 0) {
    error_ = "qpay-admin init failed: " + output;
    return;
  }
  env_ = read_environment(root_ + "/env.sh");
  if (env_.count("AUSER") == 0 || env_.count("AFILES") == 0) error_ = "env.sh lacks AUSER or AFILES";
}

Installation::~Installation() {
  // Empty when mkdtemp failed: there is nothing to remove.
  if (base_.empty()) return;
  std::error_code ignored;
  // Removes the links but not the programs they point to. The error code form keeps a failed
  // clean-up from throwing out of the destructor.
  fs::remove_all(base_, ignored);
}

std::string Installation::user_dir() const { return root_ + "/user"; }

std::string Installation::program(const std::string& name) const { return base_ + "/bin/" + name; }

std::string Installation::programs() const { return base_ + "/bin/"; }

std::string Installation::read_user(const std::string& name) const {
  std::ifstream in(user_dir() + "/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

Env Installation::station(int station) const {
  // A copy, so stations share everything but TERMNO.
  Env env = env_;
  env["TERMNO"] = std::to_string(station);
  return env;
}

int Installation::admin(const std::vector<std::string>& args, std::string* output) const {
  shell_test::ProcessRun run;
  run.argv = {bin("qpay-admin")};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  // The installation is named by --dir; nothing of the test's own environment may choose one.
  run.unset = {"AUSER", "AFILES", "APROGS", "ADATA", "TERMNO"};
  run.timeout_ms = 20000;
  shell_test::ProcessResult result = shell_test::run_process(run);
  if (output) *output = result.output;
  return result.status;
}

// Gives an empty map for a number not in the file. Each call dumps the whole file, so take
// records() once when several are needed.
std::map<int, std::string> Installation::record(const std::string& file, int number) const {
  std::map<int, std::map<int, std::string>> all = records(file);
  return all[number];
}

std::map<int, std::map<int, std::string>> Installation::records(const std::string& file) const {
  std::string output;
  std::map<int, std::map<int, std::string>> all;
  // A failed dump gives an empty map, the same as a file without records.
  if (admin({"dump", root_ + "/data/" + file, "--dir", root_}, &output) != 0) return all;
  std::istringstream lines(output);
  std::map<int, std::string>* fields = nullptr;
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, 7, "record ") == 0) {
      fields = &all[std::stoi(line.substr(7))];
      continue;
    }
    if (fields == nullptr || line.compare(0, 2, "  ") != 0) {
      // Any other line ends the record; indented lines after it are ignored until the next
      // "record" line.
      fields = nullptr;
      continue;
    }
    std::istringstream field(line);
    int n = 0;
    std::string value;
    // Reads the number past the indentation and leaves the rest as the value, inner blanks
    // included: "  3 Net pay" gives field 3, "Net pay".
    field >> n;
    std::getline(field, value);
    (*fields)[n] = trimmed(value);
  }
  return all;
}

bool Installation::consistent(std::string* output) const {
  std::vector<std::string> args = {"check", "--dir", root_};
  // The check gets the same sources as init did, the edited copy if there is one.
  if (!sources_.empty()) args.insert(args.end(), {"--data", sources_});
  return admin(args, output) == 0;
}

}  // namespace e2e
