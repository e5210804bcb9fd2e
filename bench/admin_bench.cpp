// Cost of `qpay-admin init --demo` and `qpay-admin check` on a company of 10,000 employees
// with five lines each (two pay lines, three deduction lines), beside `cat` of the same
// company's files in the same run. The large company is written by the tool itself: the
// bench copies the data sources, adds a company with the capacities it needs and demo
// records for it in the sources' own notation, and runs `init --demo` on the copy.
//
//   bench_admin [employees]        the report (default 10000); exit 1 when a goal is missed
//
// The page cache is left as it is: one `cat` warms it, then cat and check are measured by
// turns, and the best of each is reported.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef QPAY_SOURCE_DATA
#define QPAY_SOURCE_DATA "data"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* kCompany = "50";
constexpr int kPayLines = 2;
constexpr int kDeductionLines = 3;
constexpr int kRounds = 5;
constexpr double kMostSeconds = 10;   // "finishes in seconds"
constexpr double kMostRatio = 3;      // check against one sequential read

// Runs argv with its output thrown away; gives the seconds it took, or -1 when it failed.
double timed(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The benchmark company, added to the copied sources' companies.company.
void add_company(const fs::path& data, int employees) {
  std::ofstream out(data / "companies.company", std::ios::app);
  out << "\ncompany QPAY " << kCompany << "\n"
      << "  name \"Benchmark Company\"\n"
      << "  demo demo/bench.demo\n"
      << "  capacity 01 " << employees << "\n"
      << "  capacity 16 " << employees * kDeductionLines << "\n"
      << "  capacity 17 " << employees * kPayLines << "\n"
      << "end\n";
}

// Employees E00001.. with distinct names, spread over the demo's cost centers, each with its
// pay lines and deduction lines.
void write_demo(const fs::path& data, int employees) {
  static const char* const kCenters[] = {"ADMIN", "SALES", "PROD", "MAINT"};
  std::ofstream out(data / "demo" / "bench.demo");
  out << "file 01\ncolumns 16 17 30 32 33 34 48 49 72 73\n";
  for (int e = 1; e <= employees; ++e) {
    const char* center = kCenters[e % 4];
    char row[256];
    std::snprintf(row, sizeof row, "row E%05d \"Worker %05d, Pat\" \"%d Elm Street\" Columbus OH 43215 %s 8810 1 %d.00\n",
                  e, (e * 7919) % 100000, e, center, 1000 + e % 1000);
    out << row;
    for (int p = 0; p < kPayLines; ++p)
      out << "  line 17\n    309 " << p + 1 << "\n    48 " << center << "\n    311 " << 20 + p << ".50\n";
    for (int d = 0; d < kDeductionLines; ++d)
      out << "  line 16\n    294 " << d + 1 << "\n    48 " << center << "\n";
  }
}

// Every file of the company: its dictionary and company record in user/, its data files and
// indexes in data/.
std::vector<std::string> company_files(const fs::path& root) {
  std::vector<std::string> out;
  const std::string prefix = std::string("QPAY") + kCompany;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && entry.path().filename().string().rfind(prefix, 0) == 0)
      out.push_back(entry.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int employees = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (employees < 1 || employees > 99999) {
    std::fprintf(stderr, "usage: bench_admin [employees 1..99999]\n");
    return 2;
  }
  const std::string tool = (fs::read_symlink("/proc/self/exe").parent_path() / "qpay-admin").string();
  char temp[] = "/tmp/bench_admin_XXXXXX";
  if (mkdtemp(temp) == nullptr) return 1;
  const fs::path base = temp, data = base / "sources", root = base / "install";
  fs::copy(QPAY_SOURCE_DATA, data, fs::copy_options::recursive);
  add_company(data, employees);
  write_demo(data, employees);

  const double init = timed({tool, "init", root.string(), "--demo", "--data", data.string()});
  if (init < 0) {
    std::fprintf(stderr, "bench_admin: qpay-admin init failed\n");
    return 1;
  }
  std::vector<std::string> cat = {"cat"};
  const std::vector<std::string> files = company_files(root);
  cat.insert(cat.end(), files.begin(), files.end());
  uintmax_t bytes = 0;
  for (const std::string& f : files) bytes += fs::file_size(f);
  const std::vector<std::string> check = {tool, "check", "--dir", root.string(), "--company", kCompany,
                                          "--data", data.string()};
  timed(cat);   // warm-up
  double best_cat = 1e9, best_check = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    const double c = timed(cat), k = timed(check);
    if (c < 0 || k < 0) {
      std::fprintf(stderr, "bench_admin: %s failed\n", c < 0 ? "cat" : "qpay-admin check");
      return 1;
    }
    best_cat = std::min(best_cat, c);
    best_check = std::min(best_check, k);
  }
  const double ratio = best_check / best_cat;
  std::printf("company QPAY%s: %d employees, %d lines, %zu files, %.1f MB (best of %d)\n", kCompany,
              employees, employees * (kPayLines + kDeductionLines), files.size(), bytes / 1e6, kRounds);
  std::printf("%-28s %10s %8s\n", "operation", "seconds", "x cat");
  std::printf("%-28s %10.3f %8.1f\n", "qpay-admin init --demo", init, init / best_cat);
  std::printf("%-28s %10.3f %8.2f\n", "cat of the company's files", best_cat, 1.0);
  std::printf("%-28s %10.3f %8.2f\n", "qpay-admin check", best_check, ratio);
  std::printf("goal: init and check < %.0f s, check <= %.0f x cat\n", kMostSeconds, kMostRatio);
  fs::remove_all(base);
  return init < kMostSeconds && best_check < kMostSeconds && ratio <= kMostRatio ? 0 : 1;
}
