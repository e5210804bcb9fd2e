// The record layer beside its floor and SQLite, in one run on one file system: keyed add
// with index upkeep, keyed search, read without waiting, write of a changed key and delete
// over a file of n records; then keyed adds from 1, 2, 4 and 8 processes at once, the same
// number of adds in all (so that every crowd fills the file to the same size and the index
// to the same height), the engine's and then the floor's, which takes the same header locks
// and waits for them as the engine does. Reports operations per second, the ratios to the
// floor and to SQLite, and (strace installed) the system calls per operation; for the
// processes the total rate, the p99 and the longest add, and the floor's total rate.
//
//   bench_records [records ...] [--crowd-adds n] [--rounds n]
//                         the report (10000 100000, 40000, 1 round); over several rounds the
//                         goals are judged by the median and the worst of their figures
//   bench_records --count <program> <op> <dir> <records> <n>  n operations (for the counting)
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/records_bench.h"
#include "bench/strace_calls.h"
#include "shell/shell_seams.h"

namespace records_bench {

// Six digits, formatted by hand: the engine and SQLite make one per operation, and a
// formatted print would cost them a noticeable part of a search.
std::string code_of(int32_t ordinal) {
  auto value = static_cast<uint32_t>((int64_t{ordinal} * 738197 + 12345) % 1000000);
  std::string code(kCodeLength, '0');
  for (int i = kCodeLength - 1; i >= 0; --i, value /= 10) code[static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
  return code;
}

void die(const char* program, const char* step, long detail) {
  std::fprintf(stderr, "%s: %s failed (%ld)\n", program, step, detail);
  std::exit(2);
}

namespace {

enum Op { ADD, SEARCH, READ, CHANGE, DELETE, OP_COUNT };
const char* const kOpNames[OP_COUNT] = {"add", "search", "read", "change", "delete"};
const char* const kProgramNames[] = {"engine", "floor", "sqlite"};
constexpr int kPrograms = 3;
constexpr int32_t kCountedAdds = 1000;     // the add count leaves these records for the delete's
constexpr int32_t kCountedDeletes = 500;

using Clock = std::chrono::steady_clock;

Program* new_program(int p) {
  return p == 0 ? new_engine() : p == 1 ? new_floor() : new_sqlite();
}

std::string make_directory(const char* tag) {
  char dir[64];
  std::snprintf(dir, sizeof dir, "/tmp/bench_records_%s_XXXXXX", tag);
  if (mkdtemp(dir) == nullptr) die("bench", "mkdtemp", 0);
  return std::string(dir) + "/";
}

void remove_directory(const std::string& dir) {
  std::system(("rm -rf '" + dir + "'").c_str());
}

// The operations of one phase, the same for every program: records and ordinals drawn from a
// fixed seed; changed and deleted records distinct, the last record never deleted.
struct Workload {
  int32_t records;
  std::vector<int32_t> searched, read, changed, deleted;
  explicit Workload(int32_t n) : records(n) {
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int32_t> ordinal(0, n - 1);
    for (int i = 0; i < 100000; ++i) searched.push_back(ordinal(random));
    for (int i = 0; i < 200000; ++i) read.push_back(ordinal(random) + 1);
    std::vector<int32_t> all(static_cast<size_t>(n - 1));
    for (int32_t r = 1; r < n; ++r) all[static_cast<size_t>(r - 1)] = r;
    std::shuffle(all.begin(), all.end(), random);
    changed.assign(all.begin(), all.begin() + n / 10);
    deleted.assign(all.begin() + n / 10, all.begin() + n / 5);
  }
  int32_t size(Op op) const {
    switch (op) {
      case ADD: return records;
      case SEARCH: return static_cast<int32_t>(searched.size());
      case READ: return static_cast<int32_t>(read.size());
      case CHANGE: return static_cast<int32_t>(changed.size());
      default: return static_cast<int32_t>(deleted.size());
    }
  }
  void step(Program& p, Op op, int32_t i) const {
    char code[16];
    switch (op) {
      case ADD: p.add(i); break;
      case SEARCH: p.search(searched[static_cast<size_t>(i)]); break;
      case READ: p.read(read[static_cast<size_t>(i)]); break;
      case CHANGE:
        std::snprintf(code, sizeof code, "W%05d", i % 100000);
        p.change_key(changed[static_cast<size_t>(i)], code);
        break;
      default: p.remove(deleted[static_cast<size_t>(i)]);
    }
  }
};

// The counting run's operations, on the state the phase left: adds of records n + 1...,
// searches and reads of records already there, deletes of the records the adds left.
void counted_step(Program& p, Op op, int32_t records, int32_t i) {
  char code[16];
  switch (op) {
    case ADD: p.add(records + i); break;
    case SEARCH: p.search(i); break;
    case READ: p.read(1 + static_cast<int32_t>(int64_t{i} * 7919 % records)); break;
    case CHANGE:
      std::snprintf(code, sizeof code, "X%05d", i);
      p.change_key(1 + static_cast<int32_t>(int64_t{i} * 7919 % (records - 1)), code);
      break;
    default: p.remove(records + 1 + i);
  }
}

int count_main(char** argv) {
  int p = 0;
  while (p < kPrograms && std::strcmp(kProgramNames[p], argv[2]) != 0) ++p;
  int op = 0;
  while (op < OP_COUNT && std::strcmp(kOpNames[op], argv[3]) != 0) ++op;
  if (p == kPrograms || op == OP_COUNT) return 1;
  // The engine's start-up ends a station whose directory is unusable with status 0, as the
  // system does: a count over no files must not pass for one.
  if (access(argv[4], R_OK | W_OK | X_OK) != 0) die("bench", "the directory", 0);
  std::unique_ptr<Program> program(new_program(p));
  program->open(argv[4]);
  const int32_t records = std::atoi(argv[5]);
  program->read(1);   // loads what a first statement loads, in both runs of a count
  for (int32_t i = 0, n = std::atoi(argv[6]); i < n; ++i) counted_step(*program, static_cast<Op>(op), records, i);
  program->close();
  return 0;
}

// System calls of a counting run; -1 when they cannot be counted.
long count_calls(const char* self, int program, Op op, const std::string& dir, int32_t records, int n) {
  return strace_calls(std::string(self) + " --count " + kProgramNames[program] + " " + kOpNames[op] + " " + dir +
                      " " + std::to_string(records) + " " + std::to_string(n));
}

double calls_per_op(const char* self, int program, Op op, const std::string& dir, int32_t records) {
  const int n = op == ADD ? kCountedAdds : op == DELETE ? kCountedDeletes : 1000;
  const long many = count_calls(self, program, op, dir, records, n);
  const long none = count_calls(self, program, op, dir, records, 0);
  return many < 0 || none < 0 ? -1 : static_cast<double>(many - none) / n;
}

struct Figures {
  double rate[kPrograms][OP_COUNT] = {};
  double calls[kPrograms][OP_COUNT] = {};
  int height = 0;
};

Figures measure(const char* self, int32_t records) {
  Figures f;
  const std::string dir = make_directory("single");
  const Workload work(records);
  std::unique_ptr<Program> programs[kPrograms];
  for (int p = 0; p < kPrograms; ++p) {
    programs[p].reset(new_program(p));
    programs[p]->create(dir, records + kCountedAdds + 16);
  }
  // The programs take turns, a slice of each phase at a time, so that the machine's drift
  // during a phase falls on all three alike.
  constexpr int kSlices = 50;
  for (int op = 0; op < OP_COUNT; ++op) {
    const int32_t n = work.size(static_cast<Op>(op));
    double seconds[kPrograms] = {};
    for (int slice = 0; slice < kSlices; ++slice) {
      const int32_t first = static_cast<int32_t>(int64_t{n} * slice / kSlices);
      const int32_t end = static_cast<int32_t>(int64_t{n} * (slice + 1) / kSlices);
      for (int p = 0; p < kPrograms; ++p) {
        // The floor descends as deep as the engine's tree, which the engine just left.
        if (p == 1) programs[1]->follow(programs[0]->tree());
        const auto start = Clock::now();
        for (int32_t i = first; i < end; ++i) work.step(*programs[p], static_cast<Op>(op), i);
        seconds[p] += std::chrono::duration<double>(Clock::now() - start).count();
      }
    }
    for (int p = 0; p < kPrograms; ++p) {
      f.rate[p][op] = n / seconds[p];
      f.calls[p][op] = calls_per_op(self, p, static_cast<Op>(op), dir, records);
    }
    if (op == SEARCH) f.height = programs[0]->tree().height;
  }
  for (auto& p : programs) p->close();
  remove_directory(dir);
  return f;
}

void print_figures(int32_t records, const Figures& f) {
  std::printf("\n%d records, index height %d (ops per second; calls per operation)\n", records, f.height);
  std::printf("%-7s %9s %9s %9s %8s %8s %7s %7s %7s\n", "op", "engine", "floor", "sqlite",
              "x floor", "x sqlite", "c.eng", "c.floor", "c.sql");
  for (int op = 0; op < OP_COUNT; ++op) {
    std::printf("%-7s %9.0f %9.0f %9.0f %8.2f %8.2f %7.2f %7.2f %7.2f\n", kOpNames[op],
                f.rate[0][op], f.rate[1][op], f.rate[2][op], f.rate[0][op] / f.rate[1][op],
                f.rate[0][op] / f.rate[2][op], f.calls[0][op], f.calls[1][op], f.calls[2][op]);
  }
}

// Several stations adding at once to one file.
struct Crowd {
  double rate = 0;        // adds per second, all stations together
  double p99_us = 0;
  double max_us = 0;
};

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void run_station(int program, const std::string& dir, int station, int32_t adds, int ready, int go) {
  std::unique_ptr<Program> station_program(new_program(program));
  station_program->open(dir);
  char byte = 1;
  if (write(ready, &byte, 1) != 1 || read(go, &byte, 1) != 0) _exit(3);
  std::vector<int64_t> times(static_cast<size_t>(adds) + 2);
  times[0] = now_ns();
  for (int32_t i = 0; i < adds; ++i) {
    const int64_t start = now_ns();
    station_program->add(station * adds + i);
    times[static_cast<size_t>(i) + 2] = now_ns() - start;
  }
  times[1] = now_ns();
  station_program->close();
  FILE* out = std::fopen((dir + "times." + std::to_string(station)).c_str(), "wb");
  if (out == nullptr || std::fwrite(times.data(), sizeof(int64_t), times.size(), out) != times.size()) _exit(4);
  std::fclose(out);
  _exit(0);
}

// The engine's crowd, or the floor's (program 1) following `shape`.
Crowd crowd(int program, int stations, int32_t adds, const TreeShape& shape, TreeShape* left) {
  const std::string dir = make_directory("crowd");
  {
    std::unique_ptr<Program> files(new_program(program));
    files->create(dir, stations * adds + 16);
    files->follow(shape);
    files->close();
  }
  int ready[2], go[2];
  if (pipe(ready) != 0 || pipe(go) != 0) die("bench", "pipe", 0);
  std::vector<pid_t> children;
  std::fflush(stdout);   // a station that fails ends through exit, which would print it again
  for (int s = 0; s < stations; ++s) {
    const pid_t pid = fork();
    if (pid < 0) die("bench", "fork", s);
    if (pid == 0) {
      close(ready[0]);
      close(go[1]);
      run_station(program, dir, s, adds, ready[1], go[0]);
    }
    children.push_back(pid);
  }
  close(ready[1]);
  close(go[0]);
  char byte;
  for (int s = 0; s < stations; ++s) {
    if (read(ready[0], &byte, 1) != 1) die("bench", "station start", s);
  }
  close(go[1]);   // every station starts now
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("bench", "station", status);
  }
  close(ready[0]);
  std::vector<int64_t> all;
  int64_t first = INT64_MAX, last = 0;
  for (int s = 0; s < stations; ++s) {
    std::vector<int64_t> times(static_cast<size_t>(adds) + 2);
    FILE* in = std::fopen((dir + "times." + std::to_string(s)).c_str(), "rb");
    if (in == nullptr || std::fread(times.data(), sizeof(int64_t), times.size(), in) != times.size()) {
      die("bench", "station times", s);
    }
    std::fclose(in);
    first = std::min(first, times[0]);
    last = std::max(last, times[1]);
    all.insert(all.end(), times.begin() + 2, times.end());
  }
  std::sort(all.begin(), all.end());
  if (left != nullptr) {
    std::unique_ptr<Program> files(new_program(program));
    files->open(dir);
    *left = files->tree();
    files->close();
  }
  remove_directory(dir);
  Crowd c;
  c.rate = static_cast<double>(all.size()) / (static_cast<double>(last - first) / 1e9);
  c.p99_us = static_cast<double>(all[all.size() * 99 / 100]) / 1e3;
  c.max_us = static_cast<double>(all.back()) / 1e3;
  return c;
}


// A goal: a figure of a round against its bound, on the first size given. Over several
// rounds a goal is met when the median figure meets the bound and no round falls more than
// `slack` short of it.
struct Goal {
  const char* text;
  double bound;
  bool at_least;   // the figure must reach the bound, else stay at or below it
  double slack;
};
const Goal kGoals[] = {
    {"add >= 0.85 x floor", 0.85, true, 0.03},   {"add >= 1.0 x sqlite", 1.0, true, 0.03},
    {"search >= 0.85 x floor", 0.85, true, 0.03}, {"search >= 1.0 x sqlite", 1.0, true, 0.03},
    {"read >= 0.8 x floor", 0.8, true, 0.03},     {"read >= 1.8 x sqlite", 1.8, true, 0.03},
    {"read 3 calls (guarded)", 3.01, false, 0},   {"8 stations >= 0.9 x one", 0.9, true, 0.03},
    {"8 stations p99 <= 1 ms", 1000, false, 0},   {"8 stations max <= 20 ms", 20000, false, 0},
};
constexpr size_t kGoalCount = sizeof kGoals / sizeof kGoals[0];

// One round: every size, then the crowds, printed; gives the goals' figures.
std::vector<double> run_round(const char* self, const std::vector<int32_t>& sizes, int32_t crowd_adds) {
  std::vector<Figures> figures;
  for (int32_t records : sizes) {
    figures.push_back(measure(self, records));
    print_figures(records, figures.back());
  }
  // The floor's crowd follows the tree the engine's one station leaves, so that its ratios
  // show what the locks and transfers of the design cost in a crowd without the engine's.
  std::printf("\nkeyed adds from several processes at once, %d in all\n", crowd_adds);
  std::printf("%-9s %10s %9s %9s %9s %10s %9s\n", "stations", "adds/s", "x one", "p99 us", "max us",
              "floor/s", "x one");
  Crowd one, eight, floor_one;
  TreeShape shape;
  for (int stations : {1, 2, 4, 8}) {
    const Crowd c = crowd(0, stations, crowd_adds / stations, {}, stations == 1 ? &shape : nullptr);
    const Crowd fc = crowd(1, stations, crowd_adds / stations, shape, nullptr);
    if (stations == 1) one = c, floor_one = fc;
    if (stations == 8) eight = c;
    std::printf("%-9d %10.0f %9.2f %9.0f %9.0f %10.0f %9.2f\n", stations, c.rate, c.rate / one.rate, c.p99_us,
                c.max_us, fc.rate, fc.rate / floor_one.rate);
  }
  const Figures& f = figures.front();
  auto ratio = [&f](int to, Op op) { return f.rate[0][op] / f.rate[to][op]; };
  return {ratio(1, ADD),  ratio(2, ADD),  ratio(1, SEARCH), ratio(2, SEARCH),
          ratio(1, READ), ratio(2, READ), f.calls[0][READ] < 0 ? 0 : f.calls[0][READ],
          eight.rate / one.rate, eight.p99_us, eight.max_us};
}

// Prints each goal with the median and the worst of its figures; true when all are met.
bool report_goals(int32_t records, const std::vector<std::vector<double>>& rounds) {
  std::printf("\ngoals (%d records, %zu round%s: median, worst):", records, rounds.size(),
              rounds.size() == 1 ? "" : "s");
  bool all = true;
  for (size_t g = 0; g < kGoalCount; ++g) {
    const Goal& goal = kGoals[g];
    std::vector<double> values;
    for (const auto& round : rounds) values.push_back(round[g]);
    std::sort(values.begin(), values.end());
    const double median = values.size() % 2 == 1 ? values[values.size() / 2]
                                                 : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    const double worst = goal.at_least ? values.front() : values.back();
    const bool met = goal.at_least ? median >= goal.bound && worst >= goal.bound - goal.slack
                                   : median <= goal.bound && worst <= goal.bound + goal.slack;
    std::printf("\n  %-26s %9.2f %9.2f  %s", goal.text, median, worst, met ? "met" : "NOT MET");
    all = all && met;
  }
  std::printf("\n");
  return all;
}

}  // namespace
}  // namespace records_bench

int main(int argc, char** argv) {
  install_shell_seams();
  using namespace records_bench;
  if (argc == 7 && std::strcmp(argv[1], "--count") == 0) return count_main(argv);
  std::vector<int32_t> sizes;
  int32_t crowd_adds = 40000;
  int rounds = 1;
  // A size or count that is no number of at least 10 (a mistyped option too) gets the usage,
  // not a run over an empty file.
  auto number = [](const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= 10 && value <= 10000000 ? static_cast<int32_t>(value) : 0;
  };
  for (int i = 1; i < argc; ++i) {
    int32_t value = 0;
    if (std::strcmp(argv[i], "--crowd-adds") == 0 && i + 1 < argc) {
      value = crowd_adds = number(argv[++i]);
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      value = rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      sizes.push_back(value = number(argv[i]));
    }
    if (value == 0) {
      std::fprintf(stderr, "usage: bench_records [records ...] [--crowd-adds n] [--rounds n] (records and adds: 10 or more)\n");
      return 2;
    }
  }
  if (sizes.empty()) sizes = {10000, 100000};
  std::vector<std::vector<double>> figures;   // per round, in kGoals' order
  for (int r = 1; r <= rounds; ++r) {
    if (rounds > 1) std::printf("\n== round %d of %d\n", r, rounds);
    figures.push_back(run_round(argv[0], sizes, crowd_adds));
  }
  return report_goals(sizes.front(), figures) ? 0 : 1;
}
