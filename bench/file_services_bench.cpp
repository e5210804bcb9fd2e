// Cost of reading, writing, locking and unlocking one 148-byte record through the file
// services, beside the bare system calls the operation needs, in the same run: a read or
// write of a record the handle does not hold is guarded (a lock on a second open file
// description, the pread or pwrite, the unlock), a read of a record it holds is the pread
// alone, a lock or an unlock one fcntl. Reports nanoseconds per operation, the ratio to the
// bare calls, what the guard costs over the bare pread, and, when strace is installed, the
// system calls per operation of both.
//
//   bench_file_services [operations]          the report
//   bench_file_services --only <op> <n>       n operations of one kind (for the counting)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/strace_calls.h"
#include "platform/dos_file.h"
#include "records/file_service.h"
#include "records/region_lock.h"
#include "shell/shell_seams.h"

namespace {

constexpr int16_t kLength = 148;
constexpr int32_t kRecords = 1000;

enum Op { READ, WRITE, HELD_READ, LOCK, UNLOCK, OP_COUNT };
const char* const kOpNames[OP_COUNT] = {"read", "write", "held", "lock", "unlock"};
constexpr int32_t kHeld = 50;   // records 0..49 are held locked for the held reads

struct Fixture {
  char name[128];
  int16_t handle = -1;   // through the services
  int fd = -1;           // bare
  int guard = -1;        // bare: the second open file description the guards lock
  char record[kLength];
};

void setup(Fixture& f) {
  unsetenv("AUSER");
  unsetenv("APROGS");
  unsetenv("AFILES");
  setenv("OSTYPE", "5", 1);
  char dir[] = "/tmp/bench_services_XXXXXX";
  if (mkdtemp(dir) == nullptr) std::exit(1);
  std::snprintf(f.name, sizeof f.name, "%s/BENCH.DAT", dir);
  std::memset(f.record, 'r', sizeof f.record);
  if (fs_create(f.name, 0, &f.handle) != FS_OK) std::exit(1);
  for (int32_t r = 0; r < kRecords; ++r) fs_write(f.record, r, kLength, f.handle);
  f.fd = open(f.name, O_RDWR | O_CLOEXEC);
  f.guard = open(f.name, O_RDWR | O_CLOEXEC);
}

void teardown(Fixture& f) {
  fs_close(f.handle);
  close(f.fd);
  close(f.guard);
  unlink(f.name);
  *std::strrchr(f.name, '/') = '\0';
  rmdir(f.name);
}

struct flock range(short type, int32_t record) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = int64_t{record} * kLength;
  lock.l_len = kLength;
  return lock;
}

void bare(Fixture& f, Op op, int32_t record) {
  struct flock lock = range(op == UNLOCK ? F_UNLCK : F_WRLCK, record);
  const int64_t at = int64_t{record} * kLength;
  switch (op) {
    case READ:
    case WRITE: {
      struct flock guard = range(op == READ ? F_RDLCK : F_WRLCK, record);
      fcntl(f.guard, F_OFD_SETLK, &guard);
      const ssize_t n = op == READ ? pread(f.fd, f.record, kLength, at) : pwrite(f.fd, f.record, kLength, at);
      if (n != kLength) std::exit(1);
      guard.l_type = F_UNLCK;
      fcntl(f.guard, F_OFD_SETLK, &guard);
      break;
    }
    case HELD_READ:
      if (pread(f.fd, f.record, kLength, at) != kLength) std::exit(1);
      break;
    default:
      fcntl(f.fd, F_OFD_SETLK, &lock);
  }
}

void service(Fixture& f, Op op, int32_t record) {
  switch (op) {
    case READ: fs_read(f.record, record, kLength, f.handle); break;
    case WRITE: fs_write(f.record, record, kLength, f.handle); break;
    case HELD_READ: fs_read(f.record, record % kHeld, kLength, f.handle); break;
    case LOCK: fs_lock(record, kLength, f.handle); break;
    default: fs_unlock(record, kLength, f.handle);
  }
}

// Runs n operations of one kind; a lock is undone and an unlock prepared outside the
// timing, by the same path.
void run(Fixture& f, bool through_services, Op op, int n, double* nanos) {
  auto call = through_services ? service : bare;
  double total = 0;
  // The held records are locked through the services, and bare on the bare descriptor.
  if (op == HELD_READ)
    for (int32_t r = 0; r < kHeld; ++r) call(f, LOCK, r);
  for (int i = 0; i < n; ++i) {
    const int32_t record = op == HELD_READ ? i % kHeld : kHeld + i % (kRecords - kHeld);
    if (op == UNLOCK) call(f, LOCK, record);
    const auto start = std::chrono::steady_clock::now();
    call(f, op, record);
    total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (op == LOCK) call(f, UNLOCK, record);
  }
  if (op == HELD_READ)
    for (int32_t r = 0; r < kHeld; ++r) call(f, UNLOCK, r);
  if (nanos != nullptr) *nanos = total / n;
}

// System calls of `n` operations of one kind; -1 when they cannot be counted.
long count_calls(const char* self, const char* path, Op op, int n) {
  return strace_calls(std::string(self) + " --only " + path + " " + kOpNames[op] + " " + std::to_string(n));
}

double per_op(const char* self, const char* path, Op op, int n) {
  const long many = count_calls(self, path, op, n);
  const long none = count_calls(self, path, op, 0);
  if (many < 0 || none < 0) return -1;
  // A lock is undone (and an unlock prepared) by one more call of the same cost.
  return static_cast<double>(many - none) / n - (op == LOCK || op == UNLOCK ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  install_shell_seams();
  Fixture f;
  setup(f);
  if (argc == 5 && std::strcmp(argv[1], "--only") == 0) {
    const bool services = std::strcmp(argv[2], "services") == 0;
    int op = 0;
    while (op < OP_COUNT && std::strcmp(kOpNames[op], argv[3]) != 0) ++op;
    run(f, services, static_cast<Op>(op), std::atoi(argv[4]), nullptr);
    teardown(f);
    return 0;
  }
  const int n = argc > 1 ? std::atoi(argv[1]) : 200000;
  std::printf("one %d-byte record, %d operations each (ns per operation)\n", kLength, n);
  std::printf("%-8s %10s %10s %8s %14s %14s\n", "op", "bare", "services", "ratio",
              "calls bare", "calls services");
  int failed = 0;
  double bare_read_ns = 0, bare_held_ns = 0;
  for (int op = 0; op < OP_COUNT; ++op) {
    double bare_ns = 0;
    double service_ns = 0;
    run(f, false, static_cast<Op>(op), n / 10, nullptr);   // warm up
    run(f, true, static_cast<Op>(op), n / 10, nullptr);
    run(f, false, static_cast<Op>(op), n, &bare_ns);
    run(f, true, static_cast<Op>(op), n, &service_ns);
    const double calls_bare = per_op(argv[0], "bare", static_cast<Op>(op), 1000);
    const double calls_services = per_op(argv[0], "services", static_cast<Op>(op), 1000);
    const double ratio = service_ns / bare_ns;
    std::printf("%-8s %10.0f %10.0f %8.2f %14.2f %14.2f\n", kOpNames[op], bare_ns, service_ns,
                ratio, calls_bare, calls_services);
    const double allowed = op == READ || op == WRITE ? 3 : 1;
    if (calls_services > allowed + 0.01) failed = 1;
    if (op == READ) bare_read_ns = bare_ns;
    if (op == HELD_READ) bare_held_ns = bare_ns;
  }
  std::printf("the guard of a read costs %.0f ns over the pread alone (%.0f against %.0f)\n",
              bare_read_ns - bare_held_ns, bare_read_ns, bare_held_ns);
  std::printf("goal: guarded read/write <= 3 calls, held read, lock and unlock 1 call, services <= 1.25 x bare\n");
  teardown(f);
  return failed;
}
