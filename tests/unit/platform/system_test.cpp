// Program replacement's name rule, the fixed date, the machine name, probe and signals.
#include "platform/system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/probe.h"
#include "platform/signals.h"
#include "tests/support/platform_station.h"

using namespace platform;
using platform_test::TempDir;

namespace {

// Covers how a program name is resolved and started, then settings that belong to the whole
// process: the fixed date, the probe values and the signal handling. touch() makes the empty files
// the name rule looks for; its ASSERT ends only touch() itself, not the test that called it. Tests
// that change process-wide settings put them back with unsetenv, reset_probe or reset_signals.
void touch(const std::string& path) {
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
}

TEST(ProgramFile, ExeRunsWhenPresentElseTheNameWithoutIt) {
  TempDir dir;
  std::string base = dir.path();
  // Only this file exists, so only its name keeps the extension. QPAY0102.EXE is absent and loses
  // it even though no QPAY0102 exists either; a bare ".EXE" stays whole, as cutting it would leave
  // no name.
  touch(base + "QOMNIC.EXE");
  struct {
    std::string given;
    std::string runs;
  } cases[] = {
      {base + "QOMNIC.EXE", base + "QOMNIC.EXE"},
      {base + "QPAY0102.EXE", base + "QPAY0102"},
      {"QPAY0002.EXE", "QPAY0002"},
      {base + "QPAY0002", base + "QPAY0002"},
      {".EXE", ".EXE"},
  };
  for (const auto& c : cases) EXPECT_EQ(program_file_for(c.given.c_str()), c.runs) << c.given;
}

TEST(ProgramFile, ExecStartsTheFileWithoutExtensionAndReportsAFailure) {
  TempDir dir;
  std::string script = std::string(dir.path()) + "RUNME";
  FILE* f = fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("#!/bin/sh\nexit 7\n", f);
  fclose(f);
  chmod(script.c_str(), 0755);
  pid_t pid = fork();
  // The child becomes the script, so status 7 proves the exec worked and 99 that it returned.
  // _exit keeps the child from running the test program's exit handlers.
  if (pid == 0) {
    std::string exe = script + ".EXE";
    char* argv[] = {const_cast<char*>("RUNME.EXE"), nullptr};
    exec_program(exe.c_str(), argv);
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 7);
  std::string absent = std::string(dir.path()) + "ABSENT.EXE";
  char* argv[] = {const_cast<char*>("ABSENT.EXE"), nullptr};
  // Run in the test process itself, which is possible only because a failed exec returns.
  EXPECT_EQ(exec_program(absent.c_str(), argv), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(Clock, TodayCanBeFixedForTests) {
  setenv("QPAY_TODAY", "2005-01-15", 1);
  DateTime fixed = now();
  EXPECT_EQ(fixed.year, 2005);
  EXPECT_EQ(fixed.month, 1);
  EXPECT_EQ(fixed.day, 15);
  // Month 13, a one-digit month, another field order and a trailing character each fall back to
  // the real clock, which the year tells from the fixed 2005.
  for (const char* malformed : {"2005-13-01", "2005-1-15", "15.01.2005", "2005-01-15x"}) {
    setenv("QPAY_TODAY", malformed, 1);
    EXPECT_GE(now().year, 2024) << malformed;
  }
  unsetenv("QPAY_TODAY");
  DateTime real = now();
  EXPECT_GE(real.year, 2024);
  EXPECT_GE(real.month, 1);
  EXPECT_LE(real.month, 12);
}

TEST(MachineName, FitsSixteenCharacters) {
  const char* name = machine_name();
  ASSERT_NE(name, nullptr);
  EXPECT_LE(strlen(name), 16u);
  char host[256] = {};
  // The last byte is held back and stays zero, so a cut host name is still terminated.
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(std::string(host).substr(0, 16), name);
}

TEST(Probe, DefaultsAreAPlainDos5AndTestsCanChangeThem) {
  reset_probe();
  EXPECT_EQ(probe().dos_major, 5);
  EXPECT_EQ(probe().dos_minor, 0);
  EXPECT_FALSE(probe().answers_db00 || probe().answers_f002 || probe().answers_dc00 || probe().answers_ea01);
  EXPECT_EQ(probe().vector_7f_segment, 0);
  EXPECT_TRUE(probe().carry_4451);
  // Assigning through probe() changes the shared settings, which later calls see until
  // reset_probe().
  probe().dos_major = 3;
  EXPECT_EQ(probe().dos_major, 3);
  reset_probe();
  EXPECT_EQ(probe().dos_major, 5);
}

// Set from end_if_signalled() and not while the signal is being delivered, so a plain int is
// enough.
int caught_signal = 0;
void remember_signal(int signal_number) { caught_signal = signal_number; }

TEST(Signals, FatalOnesGoToTheHandlerAndKeyboardOnesAreIgnored) {
  route_signals(remember_signal);
  for (int signal_number : {SIGTERM, SIGHUP, SIGUSR1}) {
    caught_signal = 0;
    // raise returns only after the signal's handler has run, so a 0 on the next line shows the
    // call was put off, not that it was late.
    raise(signal_number);
    EXPECT_EQ(caught_signal, 0);   // only noted where it came
    end_if_signalled();             // the next safe point
    EXPECT_EQ(caught_signal, signal_number);
  }
  caught_signal = 0;
  // By default these would end or stop the test program, so getting past this line is part of the
  // check.
  for (int signal_number : {SIGINT, SIGTSTP, SIGPIPE}) raise(signal_number);
  EXPECT_EQ(caught_signal, 0);
  reset_signals();
  struct sigaction current {};
  sigaction(SIGTERM, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
  sigaction(SIGPIPE, nullptr, &current);
  // SIGPIPE stays ignored even after the reset, while SIGTERM goes back to its default.
  EXPECT_EQ(current.sa_handler, SIG_IGN);
}

}  // namespace
