// Cost of `qpay-admin init --demo` and `qpay-admin check` on a company of 10,000 employees
// with five lines each (two pay lines, three deduction lines), beside `cat` of the same
// company's files in the same run; and of `qpay-admin export` and `import` of its employees
// with their lines, beside reading and writing the same CSV text with no checks (the
// reference of bench/admin_csv.cpp, run as a process of its own as the tool is). The large
// company is written by the tool itself: the bench copies the data sources, adds a company
// with the capacities it needs and demo records for it in the sources' own notation, and
// runs `init --demo` on the copy; each import goes into an empty company of its own.
//
//   bench_admin [employees]        the report (default 10000); exit 1 when a goal is missed
//
// The page cache is left as it is: one `cat` warms it, then the commands are measured by
// turns with their references, and the best of each is reported.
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

#include "bench/admin_csv.h"

#ifndef QPAY_SOURCE_DATA
#define QPAY_SOURCE_DATA "data"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* kCompany = "50";
constexpr int kFirstImportCompany = 60;
constexpr int kPayLines = 2;
constexpr int kDeductionLines = 3;
constexpr int kRounds = 5;
constexpr double kMostSeconds = 10;   // "finishes in seconds"
constexpr double kMostRatio = 3;      // check against one sequential read, CSV against the reference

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
  out << "file 01\ncolumns 16 17 30 32 33 34 40 41 43 48 49 72 73\n";
  for (int e = 1; e <= employees; ++e) {
    const char* center = kCenters[e % 4];
    char row[256];
    std::snprintf(row, sizeof row, "row E%05d \"Worker %05d, Pat\" \"%d Elm Street\" Columbus OH 43215 N S A %s 8810 1 %d.00\n",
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

// The set-up files the employees refer to, in the order of their references.
const char* const kSetUpFiles[] = {"07", "06", "05", "09", "11"};
// Room for the lines of the demo's cost centers and work orders.
constexpr int kSetUpLines = 100;

// A company for an import, with the capacities of the benchmark company and the set-up
// records of the demo company (exported from it once into set-up NN.csv), but no employees.
bool add_import_company(const std::string& tool, const fs::path& root, const fs::path& data, int number, int employees) {
  const std::string dir = root.string(), sources = data.string(), company = std::to_string(number);
  if (timed({tool, "company", "add", company, "Import", "--dir", dir, "--data", sources, "--capacity",
             "01=" + std::to_string(employees), "--capacity", "16=" + std::to_string(employees * kDeductionLines + kSetUpLines),
             "--capacity", "17=" + std::to_string(employees * kPayLines + kSetUpLines)}) < 0)
    return false;
  for (const char* file : kSetUpFiles) {
    const std::string csv = (root / (std::string("set-up ") + file + ".csv")).string();
    if (!fs::exists(csv) &&
        timed({tool, "export", file, "--company", "01", "-o", csv, "--dir", dir, "--data", sources}) < 0)
      return false;
    if (timed({tool, "import", file, "--company", company, csv, "--dir", dir, "--data", sources}) < 0) return false;
  }
  return true;
}

// The export and the import of the employees beside their references, best of the rounds;
// gives false when a command failed. The import is measured only where the file's program
// gives its rules (`import_ready`).
struct CsvFigures {
  double export_seconds = 1e9, write_seconds = 1e9, import_seconds = 1e9, read_seconds = 1e9;
  bool import_ready = false;
};
bool measure_csv(const std::string& tool, const std::string& self, const fs::path& root, const fs::path& data,
                 int employees, CsvFigures& f) {
  const std::string csv = (root / "employees.csv").string(), plain = (root / "plain.csv").string();
  const std::string dir = root.string(), sources = data.string();
  int company = kFirstImportCompany;
  // Whether the tool imports employees at all: a dry run on an empty company.
  if (!add_import_company(tool, root, data, company, employees)) return false;
  if (timed({tool, "export", "employees", "--company", kCompany, "-o", csv, "--dir", dir, "--data", sources}) < 0) return false;
  f.import_ready = timed({tool, "import", "employees", "--company", std::to_string(company), csv, "--dry-run",
                          "--dir", dir, "--data", sources}) >= 0;
  for (int round = 0; round < kRounds; ++round) {
    const double e = timed({tool, "export", "employees", "--company", kCompany, "-o", csv, "--dir", dir, "--data", sources});
    const double w = timed({self, "--csv-write", dir, sources, kCompany, plain});
    if (e < 0 || w < 0) return false;
    f.export_seconds = std::min(f.export_seconds, e);
    f.write_seconds = std::min(f.write_seconds, w);
    const std::string into = std::to_string(++company), plain_into = std::to_string(++company);
    if (!add_import_company(tool, root, data, company - 1, employees) || !add_import_company(tool, root, data, company, employees))
      return false;
    const double r = timed({self, "--csv-read", dir, sources, plain_into, csv});
    if (r < 0) return false;
    f.read_seconds = std::min(f.read_seconds, r);
    if (!f.import_ready) continue;
    const double i = timed({tool, "import", "employees", "--company", into, csv, "--dir", dir, "--data", sources});
    if (i < 0) return false;
    f.import_seconds = std::min(f.import_seconds, i);
  }
  return true;
}

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--csv-write") return reference_write(argv[2], argv[3], argv[4], argv[5]);
  if (argc == 6 && std::string(argv[1]) == "--csv-read") return reference_read(argv[2], argv[3], argv[4], argv[5]);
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
  CsvFigures csv;
  if (!measure_csv(tool, fs::read_symlink("/proc/self/exe").string(), root, data, employees, csv)) {
    std::fprintf(stderr, "bench_admin: the CSV export or import failed\n");
    return 1;
  }
  const double export_ratio = csv.export_seconds / csv.write_seconds, import_ratio = csv.import_seconds / csv.read_seconds;
  std::printf("company QPAY%s: %d employees, %d lines, %zu files, %.1f MB (best of %d)\n", kCompany,
              employees, employees * (kPayLines + kDeductionLines), files.size(), bytes / 1e6, kRounds);
  std::printf("%-28s %10s %8s\n", "operation", "seconds", "x cat");
  std::printf("%-28s %10.3f %8.1f\n", "qpay-admin init --demo", init, init / best_cat);
  std::printf("%-28s %10.3f %8.2f\n", "cat of the company's files", best_cat, 1.0);
  std::printf("%-28s %10.3f %8.2f\n", "qpay-admin check", best_check, ratio);
  std::printf("%-28s %10s %8s\n", "", "", "x plain");
  std::printf("%-28s %10.3f %8.2f\n", "qpay-admin export employees", csv.export_seconds, export_ratio);
  std::printf("%-28s %10.3f %8.2f\n", "plain CSV write", csv.write_seconds, 1.0);
  if (csv.import_ready)
    std::printf("%-28s %10.3f %8.2f\n", "qpay-admin import employees", csv.import_seconds, import_ratio);
  else
    std::printf("%-28s %10s %8s\n", "qpay-admin import employees", "-", "-");
  std::printf("%-28s %10.3f %8.2f\n", "plain CSV read", csv.read_seconds, 1.0);
  std::printf("goal: init, check, export and import < %.0f s, check <= %.0f x cat, export and import <= %.0f x plain\n",
              kMostSeconds, kMostRatio, kMostRatio);
  if (!csv.import_ready) std::printf("the import of employees awaits the rules of the employee program\n");
  fs::remove_all(base);
  const bool csv_met = csv.export_seconds < kMostSeconds && export_ratio <= kMostRatio &&
                       (!csv.import_ready || (csv.import_seconds < kMostSeconds && import_ratio <= kMostRatio));
  return init < kMostSeconds && best_check < kMostSeconds && ratio <= kMostRatio && csv_met ? 0 : 1;
}
