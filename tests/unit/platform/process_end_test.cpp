// The one end path and the signal deferral, in forked processes: the end runs once with the
// signals blocked, so a signal arriving during it (even inside the C library's exit) stays
// pending instead of running the end again; a second way out during the end exits at once;
// HUP and TERM wait for the deferred work, fault signals do not, and outside a deferral they
// end the process at its next safe point, never inside the code they interrupted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/signals.h"
#include "platform/system.h"
#include "tests/support/platform_station.h"

using namespace platform;

namespace {

int report_fd = -1;
void note(const char* text) { (void)!write(report_fd, text, strlen(text)); }

struct Ending {
  int status = -1;     // exit status, 128 + n for a signal n, -1 when it hung
  std::string notes;   // what the child noted, in order
};

// Runs body in a child whose fatal signals go to the end path; gives how it ended.
Ending run_child(const std::function<void()>& body) {
  int notes[2];
  if (pipe(notes) != 0) abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(notes[0]);
    report_fd = notes[1];
    route_signals([](int signal_number) { exit_after_signal(signal_number); });
    body();
    _exit(99);
  }
  close(notes[1]);
  Ending ending;
  int status = 0;
  // A minute is only the limit of a hang.
  for (const int64_t until = monotonic_ms() + 60000; monotonic_ms() < until;) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (ending.status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  char buffer[256];
  for (ssize_t n; (n = read(notes[0], buffer, sizeof buffer)) > 0;) ending.notes.append(buffer, n);
  close(notes[0]);
  return ending;
}

TEST(EndPath, ASignalDuringTheEndStaysPendingAndTheEndRunsOnce) {
  // The hang of the terminal closing while the process ends: SIGHUP inside the end handler
  // and inside exit()'s own handlers.
  const Ending ending = run_child([] {
    set_end_handler([](int signal_number) {
      note(signal_number == 0 ? "end " : "again ");
      kill(getpid(), SIGHUP);
    });
    atexit([] {
      kill(getpid(), SIGHUP);
      kill(getpid(), SIGTERM);
      note("atexit");
    });
    exit_process(7);
  });
  EXPECT_EQ(ending.status, 7);
  EXPECT_EQ(ending.notes, "end atexit");
}

TEST(EndPath, ASecondWayOutDuringTheEndExitsAtOnce) {
  const Ending ending = run_child([] {
    set_end_handler([](int) {
      note("end ");
      exit_process(3);
    });
    exit_after_signal(SIGTERM);
  });
  EXPECT_EQ(ending.status, 3);
  EXPECT_EQ(ending.notes, "end ");
}

TEST(EndPath, TheExitHookRunsWithTheSignalsStillBlocked) {
  // A fuzz target's hook puts back its own handlers first: a signal that came during the end,
  // after the end handler gave the signals their defaults, must wait for them (the fuzzer's
  // alarm ended the fuzzer without a word). A second way out reaches the hook as such.
  const Ending ending = run_child([] {
    set_end_handler([](int) {
      signal(SIGALRM, SIG_DFL);
      kill(getpid(), SIGALRM);
      note("end ");
    });
    set_exit_hook([](int status, bool again) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGALRM)) note("held ");
      signal(SIGALRM, [](int) { note("caught "); });
      sigset_t alarm;
      sigemptyset(&alarm);
      sigaddset(&alarm, SIGALRM);
      sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
      if (!again) {
        set_end_handler([](int) { exit_process(4); });
        exit_process(status + 1);
      }
      note("again");
      _exit(status);
    });
    exit_process(2);
  });
  EXPECT_EQ(ending.status, 4);
  EXPECT_EQ(ending.notes, "end held caught again");
}

TEST(EndPath, SignalsLeftToTheHostKeepItsHandlersThroughTheRoutingAndTheEnd) {
  // A fuzz target's fuzzer takes its alarm on any of its threads: the station's handler must
  // never be the one that runs it.
  const Ending ending = run_child([] {
    leave_signals_to_host();
    signal(SIGALRM, [](int) { note("host "); });
    route_signals([](int) { note("station "); });
    raise(SIGALRM);
    set_end_handler([](int) { reset_signals(); });
    set_exit_hook([](int, bool) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      raise(SIGALRM);
      _exit(6);
    });
    exit_process(0);
  });
  EXPECT_EQ(ending.status, 6);
  EXPECT_EQ(ending.notes, "host host ");
}

TEST(EndPath, HangupAndTerminateWaitForTheDeferredWorkAndFaultsDoNot) {
  struct Case {
    int first, second;
    int status;
    const char* notes;
  } cases[] = {
      {SIGHUP, SIGTERM, 255, "work inner done end 1"},   // the first signal is the one handled
      {SIGTERM, SIGUSR1, 255, "work inner done end 15"},
      {SIGABRT, 0, 255, "end 6"},                         // a fault signal ends it at once
  };
  for (const Case& c : cases) {
    static Case current;
    current = c;
    const Ending ending = run_child([] {
      set_end_handler([](int signal_number) { note(("end " + std::to_string(signal_number)).c_str()); });
      {
        SignalDeferral deferral;
        kill(getpid(), current.first);
        note("work ");
        {
          SignalDeferral inner;
          if (current.second != 0) kill(getpid(), current.second);
          note("inner ");
        }
        note("done ");
      }
      note("after ");
      exit_process(0);
    });
    EXPECT_EQ(ending.status, c.status) << c.first;
    EXPECT_EQ(ending.notes, c.notes) << c.first;
  }
}

// The end path allocates, frees and calls exit: run inside the allocator (where a terminal
// closed under a busy station once left it waiting for ever) it would take the allocator's
// lock again. A signal is only noted where it arrives; the pause after it, a file call and
// the wait for a key are safe points where the process ends.
TEST(EndPath, AnAsynchronousSignalEndsTheProcessAtTheNextSafePoint) {
  static int safe_point;
  for (safe_point = 0; safe_point < 3; ++safe_point) {
    const Ending ending = run_child([] {
      set_end_handler([](int signal_number) { note(("end " + std::to_string(signal_number)).c_str()); });
      int keys[2];
      if (pipe(keys) != 0) _exit(3);
      dup2(keys[0], 0);   // a terminal nothing is typed on
      if (safe_point == 2) {
        alarm(1);         // the signal comes while the key is awaited
        console_read_byte();
      }
      kill(getpid(), SIGTERM);
      note("work ");
      if (safe_point == 0) sleep_micros(1);
      else dos_close(dos_create("/dev/null"));
      note("after ");
      exit_process(0);
    });
    const std::string expected = safe_point == 2 ? "end 14" : "work end 15";
    EXPECT_EQ(ending.status, 255) << safe_point;
    EXPECT_EQ(ending.notes, expected) << safe_point;
  }
}

TEST(EndPath, AWriteBeyondTheFileSizeLimitFailsAsADiskFullInsteadOfEndingTheProcess) {
  platform_test::TempDir dir;
  static std::string file;
  file = std::string(dir.path()) + "LIMIT.DAT";
  const Ending ending = run_child([] {
    reset_signals();   // XFSZ stays ignored, as from the start of every executable
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int16_t h = dos_create(file.c_str());
    char bytes[64] = {};
    dos_seek(h, 80, 0);
    // The 20 bytes below the limit go in, the rest fails with the reason.
    if (dos_write(h, bytes, sizeof bytes) == -1 && last_errno() == EFBIG && last_dos_error() == 39) note("full ");
    if (dos_seek(h, 0, 2) == 100) note("at the limit");
    exit_process(0);
  });
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(ending.notes, "full at the limit");
}

}  // namespace
