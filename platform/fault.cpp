// The fault seam: planned failures of the platform's calls, from a test or from QPAY_FAULT
// (the grammar is in dos_file.h), and the count of calls of each kind.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host_io.h"
#include "platform/system.h"

namespace platform {
namespace {

// Counts the platform's calls by kind and makes chosen ones fail on purpose. Plans come from
// inject_fault, from text given to inject_faults, or from the environment, which is read at the
// first counted call unless a plan or a reset came earlier. A kind holds at most one plan, kept as
// an absolute call count. The inline fault_due raises the count and enters planned_fault_due only
// while armed is set, so note_planned must follow a change to the plans.
constexpr int kKinds = static_cast<int>(Fault::count);
// Indexed by the numeric Fault value, so the order must follow the enumeration.
constexpr const char* kKindNames[kKinds] = {"read", "write", "open",   "create", "lock", "unlock",
                                            "seek", "close", "delete", "exec",   "clock"};
constexpr int kHighestErrno = 4095;

struct PlannedFault {
  int64_t at = 0;           // the call count at which it fires; 0 = none planned
  int errno_value = 0;
  bool persistent = false;  // every call from `at` on fails
  int nth = 0;              // as planned, for the log
};

struct FaultState {
  bool environment_read = false;
  PlannedFault planned[kKinds] = {};
};
FaultState faults;

void note_planned() {
  bool any = false;
  for (const PlannedFault& p : faults.planned) any |= p.at > 0;
  // Stays set while the environment is unread, so that the first counted call reaches
  // planned_fault_due and reads it.
  fault_counts.armed = any || !faults.environment_read;
}

void plan(int kind, int nth, int errno_value, bool persistent) {
  // nth counts from now: with 5 reads already made, nth 3 gives at = 8. Zero or less cancels the
  // kind's plan; a new plan replaces the old one.
  faults.planned[kind] =
      nth > 0 ? PlannedFault{fault_counts.calls[kind] + nth, errno_value, persistent, nth} : PlannedFault{};
  note_planned();
}

int kind_named(const char* name, size_t length) {
  for (int kind = 0; kind < kKinds; ++kind)
    if (strlen(kKindNames[kind]) == length && strncmp(kKindNames[kind], name, length) == 0) return kind;
  return -1;
}

// A positive decimal number of [text, end), or -1.
long decimal(const char* text, const char* end) {
  // At most nine digits, so that the value fits an int when inject_faults narrows it.
  if (text == end || end - text > 9) return -1;
  long value = 0;
  for (const char* p = text; p < end; ++p) {
    if (*p < '0' || *p > '9') return -1;
    value = value * 10 + (*p - '0');
  }
  return value;
}

// Takes a number or a symbolic name: 5 gives 5, while ENOENT is found by comparing the name of
// each value in turn. Zero gives -1.
int errno_named(const char* name, const char* end) {
  const long number = decimal(name, end);
  if (number > 0) return number <= kHighestErrno ? static_cast<int>(number) : -1;
  for (int value = 1; value <= kHighestErrno; ++value) {
    const char* known = strerrorname_np(value);
    if (known != nullptr && strlen(known) == static_cast<size_t>(end - name) &&
        strncmp(known, name, static_cast<size_t>(end - name)) == 0)
      return value;
  }
  return -1;
}

void log_fired(int kind, const PlannedFault& fault) {
  const char* path = getenv("QPAY_FAULT_LOG");
  if (path == nullptr || *path == '\0') return;
  // The open, write and close below may change errno, which the caller should find as it was.
  const int saved = errno;
  char line[96];
  const char* name = strerrorname_np(fault.errno_value);
  const int length = snprintf(line, sizeof line, "%s %d%s %s\n", kKindNames[kind], fault.nth,
                              fault.persistent ? "+" : "", name != nullptr ? name : "?");
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    write_fully(fd, line, static_cast<size_t>(length));
    close(fd);
  }
  errno = saved;
}

void read_environment() {
  // Set before note_planned, which then disarms the slow path; it stays disarmed when QPAY_FAULT
  // is unset.
  faults.environment_read = true;
  note_planned();
  const char* plan_text = getenv("QPAY_FAULT");
  if (plan_text == nullptr || *plan_text == '\0' || inject_faults(plan_text)) return;
  static const char kPrefix[] = "QPAY_FAULT: not a fault plan (kind:nth[+]:error[,...]): ";
  write_fully(2, kPrefix, sizeof kPrefix - 1);
  write_fully(2, plan_text, strlen(plan_text));
  write_fully(2, "\n", 1);
  exit_process(2);
}

}  // namespace

FaultCounts fault_counts;

void inject_fault(Fault kind, int nth, int errno_value, bool persistent) {
  if (kind == Fault::count) return;
  faults.environment_read = true;   // a test's plan is not overridden later
  plan(static_cast<int>(kind), nth, errno_value, persistent);
}

bool inject_faults(const char* plan_text) {
  struct Parsed {
    int kind, nth, errno_value;
    bool persistent;
  };
  // Entries are collected first and planned only once all have parsed, so a bad one leaves the
  // existing plans untouched.
  Parsed parsed[kKinds];
  int count = 0;
  for (const char* p = plan_text;;) {
    const char* end = strchr(p, ',');
    if (end == nullptr) end = p + strlen(p);
    const char* first = static_cast<const char*>(memchr(p, ':', static_cast<size_t>(end - p)));
    const char* second = first == nullptr ? nullptr
                             : static_cast<const char*>(memchr(first + 1, ':', static_cast<size_t>(end - first - 1)));
    if (second == nullptr || count == kKinds) return false;
    // In write:2+:ENOSPC the plus stands just before the second colon and is kept out of the
    // number.
    const bool persistent = second > first + 1 && second[-1] == '+';
    const int kind = kind_named(p, static_cast<size_t>(first - p));
    const long nth = decimal(first + 1, persistent ? second - 1 : second);
    const int errno_value = errno_named(second + 1, end);
    if (kind < 0 || nth < 1 || errno_value < 0) return false;
    parsed[count++] = Parsed{kind, static_cast<int>(nth), errno_value, persistent};
    if (*end == '\0') break;
    p = end + 1;
  }
  faults.environment_read = true;
  for (int i = 0; i < count; ++i) plan(parsed[i].kind, parsed[i].nth, parsed[i].errno_value, parsed[i].persistent);
  return true;
}

int64_t fault_calls(Fault kind) {
  return kind == Fault::count ? 0 : fault_counts.calls[static_cast<int>(kind)];
}

void reset_faults() {
  faults = FaultState{};
  faults.environment_read = true;
  // A fresh FaultCounts is armed; note_planned clears that, as nothing is planned.
  fault_counts = FaultCounts{};
  note_planned();
}

bool planned_fault_due(Fault kind, int* errno_value) {
  const int k = static_cast<int>(kind);
  if (!faults.environment_read) {
    // The environment's plans count from the process start, this call not yet among them.
    --fault_counts.calls[k];
    // The first open has raised its count to 1, lowered to 0 here, so open:1:ENOENT gets at = 1
    // and fires on this very call.
    read_environment();
    ++fault_counts.calls[k];
  }
  const int64_t call = fault_counts.calls[k];
  PlannedFault& fault = faults.planned[k];
  if (fault.at == 0 || call < fault.at || (call > fault.at && !fault.persistent)) return false;
  *errno_value = fault.errno_value;
  // Logs a persistent fault once, at its first firing, and before a single one is cleared through
  // the same reference.
  if (call == fault.at) log_fired(k, fault);
  if (!fault.persistent) {
    fault = PlannedFault{};
    note_planned();
  }
  return true;
}

}  // namespace platform
