// The real executables: the dispatch loop's failure path without a launcher, signals, and the
// chaining between QPAY0002 and QPAY0102 through the launcher QOMNIC and the shell QOMNI.
#include <signal.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include "tests/support/shell_process.h"
#include <gtest/gtest.h>

namespace {

using shell_test::bin;
using shell_test::ProcessRun;
using shell_test::run_process;
using shell_test::TempDir;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

ProcessRun in_directory(const TempDir& dir, std::vector<std::string> argv) {
  ProcessRun run;
  run.argv = std::move(argv);
  run.directory = dir.path();
  run.env = {{"AUSER", dir.path()}};
  run.unset = {"APROGS", "AFILES", "AHELP", "OSTYPE", "TERMNO"};
  return run;
}

TEST(Executables, ShellRequestWithoutLauncherEndsTheProcess) {
  TempDir dir;
  auto result = run_process(in_directory(dir, {bin("QPAY0002"), "QOMNI.OVR"}));
  EXPECT_EQ(result.output,
            "\r\nError in loading overlay -QOMNI.OVR, code: x'0001' errno:2: status -1.\r\n");
  EXPECT_EQ(result.status, 0);
}

TEST(Executables, FailedRequestFallsBackOnceThenToTheShell) {
  TempDir dir;
  auto run = in_directory(dir, {bin("QPAY0002"), "QPAY0702.OVR"});
  run.input = "k";
  auto result = run_process(run);
  EXPECT_EQ(result.output,
            "\r\nError in loading overlay -QPAY0702.OVR, code: x'0001' errno:2:"
            "\r\nTouch any key to continue:"
            "\r\nError in loading overlay -QOMNI.OVR, code: x'0001' errno:2: status -1.\r\n");
  EXPECT_EQ(result.status, 0);
}

TEST(Executables, RequestFailingAgainAfterTheModuleMenuGoesToTheShell) {
  // No station record: the module menu requests the station set-up, which cannot start.
  TempDir dir;
  auto run = in_directory(dir, {bin("QPAY0002")});
  run.input = "kk";
  auto result = run_process(run);
  EXPECT_TRUE(contains(result.output, "Error in loading overlay -UTIL0202.OVR")) << result.output;
  EXPECT_TRUE(contains(result.output, "-QOMNI.OVR, code: x'0001' errno:2: status -1.\r\n"))
      << result.output;
  EXPECT_EQ(result.status, 0);
}

TEST(Executables, TooLongRequestIsReportedAndTheOwnProgramStarts) {
  TempDir dir;
  auto run = in_directory(dir, {bin("QPAY0002"), std::string(90, 'Q') + "0702.OVR"});
  run.input = "kk";
  auto result = run_process(run);
  EXPECT_TRUE(contains(result.output,
                       "\r\nThe overlay request is longer than 79 characters; starting "
                       "QPAY0002.OVR.\r\n"))
      << result.output;
  EXPECT_TRUE(contains(result.output, "Error in loading overlay -UTIL0202.OVR")) << result.output;
}

TEST(Executables, InterruptIsIgnoredAndACaughtSignalEndsWith255) {
  TempDir dir;
  auto run = in_directory(dir, {bin("QPAY0002"), "QPAY0702.OVR"});
  run.wait_for = "Touch any key to continue:";
  run.on_output = [](int pid) {
    kill(pid, SIGINT);
    usleep(200'000);
    kill(pid, SIGTERM);
  };
  auto result = run_process(run);
  EXPECT_EQ(result.status, 255);
  EXPECT_TRUE(contains(result.output, "\r\r\n  SIGNAL 15 CAUGHT!\r\r\n")) << result.output;
  EXPECT_FALSE(contains(result.output, "SIGNAL 2 ")) << result.output;
}

TEST(Executables, AFaultPlannedInTheEnvironmentFailsTheCallItNames) {
  TempDir dir;
  auto run = in_directory(dir, {bin("QPAY0002")});
  // The first create is the start-up probe of AUSER: a full disk once, a read-only file
  // system for good; either is an unusable directory, and no unclassified error.
  for (const char* plan : {"create:1:ENOSPC", "create:1+:EROFS"}) {
    run.env["QPAY_FAULT"] = plan;
    auto result = run_process(run);
    EXPECT_EQ(result.output, "\r\n\r\nInvalid Environment Variable \"AUSER\".\r\nPlease correct and re-try."
                             "\r\nExiting to Operating System.\r\n") << plan;
    EXPECT_EQ(result.status, 0) << plan;
  }
  run.env["QPAY_FAULT"] = "create:1:ENOSPACE";
  auto result = run_process(run);
  EXPECT_TRUE(contains(result.output, "QPAY_FAULT: not a fault plan")) << result.output;
  EXPECT_EQ(result.status, 2);
}

// An installation whose programs are in APROGS (the build's bin directory) or in the
// current directory.
void link_programs(const TempDir& dir) {
  for (const char* name : {"QOMNIC", "QOMNI", "QPAY0002", "QPAY0102"}) {
    std::filesystem::create_symlink(bin(name), dir.file(name));
  }
}

TEST(Executables, BareQpay0102ChainsToQpay0002ThroughTheLauncher) {
  for (bool from_aprogs : {true, false}) {
    TempDir dir;
    auto run = in_directory(dir, {bin("QPAY0102")});
    if (from_aprogs) {
      run.env["APROGS"] = bin("");
    } else {
      link_programs(dir);
    }
    run.input = "k0";
    auto result = run_process(run);
    EXPECT_FALSE(contains(result.output, "not installed")) << result.output;
    // QPAY0002 received QPAY0102.OVR and ran QPAY01: it failed there while QPAY01 is not
    // built (then the shell QOMNI was reached through the launcher), or QPAY01 asked for the
    // station set-up of this undefined station.
    bool ran_in_qpay0002 =
        contains(result.output, "Error in loading overlay -QPAY0102.OVR, code: x'0001'") &&
        contains(result.output, "Solvanter+ Grande");
    bool station_setup = contains(result.output, "Station 0 (TERMNO not set) is not defined");
    EXPECT_TRUE(ran_in_qpay0002 || station_setup) << result.output;
    EXPECT_EQ(result.status, station_setup ? 1 : 0) << result.output;
  }
}

TEST(Executables, LauncherReportsAMissingProgramAndStartsTheShell) {
  TempDir dir;
  auto run = in_directory(dir, {bin("QOMNIC"), "QPAY0902.EXE", "QPAY0902.OVR"});
  run.env["APROGS"] = dir.path();
  std::filesystem::create_symlink(bin("QOMNI"), dir.file("QOMNI"));
  run.input = "k0";
  auto result = run_process(run);
  EXPECT_TRUE(contains(result.output, "\r\nQOMNIC: QPAY0902.EXE is not installed (looked in the "
                                      "current directory and in APROGS=" + dir.path() + ").\r\n"))
      << result.output;
  EXPECT_TRUE(contains(result.output, "   1  Payroll")) << result.output;
  EXPECT_EQ(result.status, 0);
}

TEST(Executables, LauncherExplainsAnUndefinedStation) {
  struct Case {
    const char* termno;
    const char* station;   // as the report names it
    const char* advice;    // what it asks for
    const char* not_advice;
  } cases[] = {
      {"33", "Station 1 (TERMNO 33)", "qpay-admin station 1 --pc", "Stations are numbered"},
      // No station -5 can be defined: the variable is what to mend.
      {"-5", "Station -5 (TERMNO -5)", "Stations are numbered 0 to 31: set TERMNO", "qpay-admin station -5"},
  };
  for (const Case& c : cases) {
    for (const char* request : {"UTIL0202.OVR", "QLTU0202.OVR"}) {
      TempDir dir;
      auto run = in_directory(dir, {bin("QOMNIC"), "UTIL0002.EXE", request});
      run.env["TERMNO"] = c.termno;
      auto result = run_process(run);
      EXPECT_TRUE(contains(result.output, std::string(c.station) + " is not defined in " + dir.path() +
                                              "UTCONFIG.DAT."))
          << result.output;
      EXPECT_TRUE(contains(result.output, c.advice)) << result.output;
      EXPECT_FALSE(contains(result.output, c.not_advice)) << result.output;
      EXPECT_EQ(result.status, 1);
    }
  }
}

TEST(Executables, ShellStartsThePayrollModuleMenuThroughTheLauncher) {
  TempDir dir;
  auto run = in_directory(dir, {bin("QOMNI")});
  run.env["APROGS"] = bin("");
  run.input = "1";
  auto result = run_process(run);
  // The module menu starts; without a station record it asks for the station set-up.
  EXPECT_TRUE(contains(result.output, "Station 0 (TERMNO not set) is not defined"))
      << result.output;
  EXPECT_EQ(result.status, 1);
}

}  // namespace
