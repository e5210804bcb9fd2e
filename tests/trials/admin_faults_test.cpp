// The fault trial of the administration tool's building commands: `qpay-admin company add`
// and `qpay-admin init --demo` run once per system call of each kind they make, that call
// failing once and, in a second run, from then on. A run that gives success leaves files the
// checker finds sound; one that gives a failure leaves nothing of what it was making (no
// file of the new company; no installation, or the one it was to replace, whole).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/shell_process.h"
#include "tests/trials/trial.h"

namespace {

namespace fs = std::filesystem;
using shell_test::ProcessRun;
using shell_test::TempDir;

struct Kind {
  const char* name;
  const char* error;
};
// Errors the tables map, and EIO, which they do not (the unclassified report, no key wait).
constexpr Kind kKinds[] = {{"create", "ENOSPC"}, {"open", "EMFILE"}, {"read", "EIO"},  {"write", "ENOSPC"},
                           {"seek", "EIO"},      {"close", "EIO"},   {"lock", "EIO"},  {"unlock", "EIO"}};

ProcessRun admin(const std::vector<std::string>& args) {
  ProcessRun run;
  run.argv = {shell_test::bin("qpay-admin")};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.timeout_ms = 60000;
  return run;
}

bool sound(const std::string& root, const std::string& company = "") {
  std::vector<std::string> args{"check", "--dir", root};
  if (!company.empty()) args.insert(args.end(), {"--company", company});
  return shell_test::run_process(admin(args)).status == 0;
}

// Runs the command under every planned fault: `outcome` says whether the files are as the
// result promises. Gives the figures line.
std::string sweep(const char* name, const std::function<ProcessRun()>& prepare,
                  const std::function<bool(int status)>& outcome) {
  int tried = 0, failed = 0, broken = 0, calls = 0;
  const int most = trial::setting("QPAY_TRIAL_CALLS", 4, 0);
  for (const Kind& k : kKinds) {
    const int count = trial::count_calls(k.name, prepare);
    calls += count;
    for (int nth : trial::calls_to_try(count, most)) {
      for (const char* mode : {"", "+"}) {
        const std::string plan = std::string(k.name) + ":" + std::to_string(nth) + mode + ":" + k.error;
        const trial::FaultRun run = trial::run_with_fault(prepare(), plan);
        ++tried;
        failed += run.status != 0;
        const bool whole = outcome(run.status);
        broken += !whole;
        EXPECT_TRUE(whole) << name << " under " << plan << " gave " << run.status << ":\n" << run.output;
      }
    }
  }
  return std::string(name) + ": " + std::to_string(calls) + (trial::long_form() ? "" : " (at least)") + " calls, " +
         std::to_string(tried) + " runs, " +
         std::to_string(failed) + " failures reported, " + std::to_string(broken) + " not whole";
}

TEST(AdminFaults, CompanyAddLeavesACompanyWholeOrNothing) {
  TempDir base;
  ASSERT_EQ(shell_test::run_process(admin({"init", base.file("inst")})).status, 0);
  TempDir work;
  const std::string root = work.file("inst");
  auto prepare = [&] {
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::copy(base.file("inst"), root, fs::copy_options::recursive);
    // The copy's data files are its own: its path table names its own data directory.
    shell_test::run_process(admin({"path", "2", root + "/data/", "--dir", root}));
    return admin({"company", "add", "07", "Trial Company", "--dir", root});
  };
  auto outcome = [&](int status) {
    if (status == 0) return sound(root, "07") && sound(root, "01");
    for (const char* dir : {"/user", "/data"})
      for (const auto& entry : fs::directory_iterator(root + dir))
        if (entry.path().filename().string().rfind("QPAY07", 0) == 0) return false;
    return sound(root, "01");
  };
  trial::figures(sweep("company add", prepare, outcome));
}

TEST(AdminFaults, InitLeavesAnInstallationWholeOrTheOldOne) {
  TempDir work;
  const std::string root = work.file("inst");
  auto prepare = [&] {
    std::error_code ec;
    fs::remove_all(root, ec);
    return admin({"init", root, "--demo"});
  };
  auto outcome = [&](int status) { return status == 0 ? sound(root) : !fs::exists(root); };
  trial::figures(sweep("init --demo", prepare, outcome));
}

}  // namespace
