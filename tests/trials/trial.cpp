// The trials' lengths, fault plans and figures.
#include "tests/trials/trial.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>

namespace trial {

bool long_form() {
  const char* v = std::getenv("QPAY_TRIAL");
  return v != nullptr && std::string(v) == "long";
}

int setting(const char* name, int short_form, int long_default) {
  if (const char* v = std::getenv(name)) return std::atoi(v);
  return long_form() ? long_default : short_form;
}

std::vector<int> calls_to_try(int count, int most) {
  std::vector<int> out;
  if (long_form() || count <= most) {
    for (int n = 1; n <= count; ++n) out.push_back(n);
    return out;
  }
  const int ends = most / 4;
  for (int n = 1; n <= ends; ++n) out.push_back(n);
  const int between = most - 2 * ends;
  for (int i = 1; i <= between; ++i) out.push_back(ends + static_cast<int>(static_cast<int64_t>(count - 2 * ends) * i / (between + 1)));
  for (int n = count - ends + 1; n <= count; ++n) out.push_back(n);
  return out;
}

FaultRun run_with_fault(shell_test::ProcessRun run, const std::string& plan) {
  char log[] = "/tmp/qpay-fault-log-XXXXXX";
  const int fd = mkstemp(log);
  if (fd >= 0) close(fd);
  run.env["QPAY_FAULT"] = plan;
  run.env["QPAY_FAULT_LOG"] = log;
  const shell_test::ProcessResult result = shell_test::run_process(run);
  std::ifstream in(log);
  const bool fired = in.peek() != std::ifstream::traits_type::eof();
  std::remove(log);
  return FaultRun{result.status, fired, result.output};
}

int count_calls(const std::string& kind, const std::function<shell_test::ProcessRun()>& prepare) {
  auto fires = [&](int n) { return run_with_fault(prepare(), kind + ":" + std::to_string(n) + ":EIO").fired; };
  int low = 0, high = 1;
  while (fires(high)) {
    low = high;
    high *= 2;
  }
  // The short form spreads its few faults over a bound within twice the count.
  if (!long_form()) return low;
  while (high - low > 1) {
    const int mid = low + (high - low) / 2;
    (fires(mid) ? low : high) = mid;
  }
  return low;
}

void figures(const std::string& line) {
  std::cout << line << std::endl;
  if (const char* path = std::getenv("QPAY_TRIAL_FIGURES")) std::ofstream(path, std::ios::app) << line << "\n";
}

const FaultKind kFaultKinds[5] = {
    {platform::Fault::read, "read", EBADF},     {platform::Fault::write, "write", ENOSPC},
    {platform::Fault::lock, "lock", EBADF},     {platform::Fault::unlock, "unlock", EBADF},
    {platform::Fault::seek, "seek", EBADF},
};

bool Journal::open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  return fd_ >= 0;
}

void Journal::note(const std::string& line) const {
  // A line of kJournalLine bytes, padded with spaces: the file's end is always a multiple of
  // the length, which divides the page, so that no line crosses a page. A write the system
  // copies into one page is never cut short by a kill, where one across two may leave the
  // first part written.
  if (line.size() >= kJournalLine) std::abort();
  std::string text = line;
  text.resize(kJournalLine - 1, ' ');
  text += '\n';
  if (write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
}

std::string journal_tail(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string tail;
  for (size_t i = lines.size() > 6 ? lines.size() - 6 : 0; i < lines.size(); ++i)
    tail += lines[i].substr(0, lines[i].find_last_not_of(' ') + 1) + " | ";
  return tail;
}

}  // namespace trial
