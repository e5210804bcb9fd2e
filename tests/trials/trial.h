// What the trials share: their two lengths (the short form of `make test`, the long form of
// `make soak`, chosen by QPAY_TRIAL=long), the calls of a run chosen for a fault, the
// programs run with a planned fault (QPAY_FAULT), the figures each trial reports (on
// standard output and, when QPAY_TRIAL_FIGURES names a file, appended to it), and the
// stations' journals of the kill trials.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "tests/support/shell_process.h"

namespace trial {

bool long_form();
// A count from the environment variable `name`, else the short or the long default.
int setting(const char* name, int short_form, int long_form);

// The call numbers 1..count to fail: every one in the long form, else at most `most` of
// them, the first and the last few and the rest spread between.
std::vector<int> calls_to_try(int count, int most);

// A run of a program with a planned fault: its exit status and output, and whether the
// fault fired (the call lay within what the program did).
struct FaultRun {
  int status = -1;
  bool fired = false;
  std::string output;
};
FaultRun run_with_fault(shell_test::ProcessRun run, const std::string& plan);

// The calls of `kind` ("write", "lock", ...) a run makes, found by failing the nth call
// (once, with EIO) until the fault no longer fires; `prepare` gives the run afresh each
// time. The short form settles for the largest power of two that fires.
int count_calls(const std::string& kind, const std::function<shell_test::ProcessRun()>& prepare);

// Prints the figures line of a trial and keeps it in QPAY_TRIAL_FIGURES.
void figures(const std::string& line);

// The kinds of call the in-process fault trials fail, each with an error the error tables
// map, so that no failure waits at the console.
struct FaultKind {
  platform::Fault fault;
  const char* name;
  int error;
};
extern const FaultKind kFaultKinds[5];

// A station's journal of the kill trials, opened for appending: each line is written in one
// call of kJournalLine bytes (padded with spaces), so that a kill never leaves half of one.
// note aborts the station when it cannot, or when the line is longer.
constexpr size_t kJournalLine = 64;
class Journal {
 public:
  bool open(const std::string& path);
  void note(const std::string& line) const;

 private:
  int fd_ = -1;
};
// The last lines of a journal, joined by " | ", for a failure's message.
std::string journal_tail(const std::string& path);

}  // namespace trial
