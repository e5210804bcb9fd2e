// Cost of printing the pay type list of 10,000 pay types to a disk file through the report
// engine, beside writing the same text with one fwrite per line in the same run. The engine
// prints the default layout (data/layouts/QPAY07.lay, compiled as qpay-admin does) as the
// list program does: for each pay type its record is read into the file's record buffer (a
// copy of the record's bytes, made ready before the clock starts), its program fields set, band 2 printed with the pause check on, pages ended and
// headed when the next band does not fit, and the file completed and closed at the end. The
// pause check reads the console through a pipe with nothing in it, so that it costs what a
// terminal's keyboard costs. The floor writes the lines the engine wrote (read back from
// its file) to a file with fwrite, one call per line, and closes it. Both write to the same
// file system, each emptied before its round; times are the best of 11 rounds, by turns.
//
//   bench_report [pay types]        the report (default 10000); exit 1 when the goal is missed
//
// Goal: the engine within 3x of the floor.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/format.h"
#include "core/station.h"
#include "records/dictionary.h"
#include "records/pool.h"
#include "report/print_layout.h"
#include "report/report.h"
#include "report/report_state.h"
#include "screen/video.h"
#include "shell/shell_seams.h"
#include "tests/support/records_fixture.h"
#include "tests/support/video_stations.h"
#include "tools/file_writer.h"
#include "tools/layout_source.h"

#ifndef QPAY_SOURCE_DATA
#define QPAY_SOURCE_DATA "data"
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 11;
constexpr double kGoal = 3;

// The console: no key is ever waiting, but asking costs a poll of a pipe, as of a terminal.
int keyboard[2] = {-1, -1};
bool no_key_waiting() {
  pollfd p{keyboard[0], POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}
int no_key() { return 13; }
void no_output(const char*, int) {}
void no_flush() {}
const ConsolePort kConsole = {no_key, no_key_waiting, no_output, no_flush};

std::string directory;

bool any_field(const std::string&, int, int part, int field, char* type, int* length) {
  *type = field == 118 ? 'D' : 'T';
  *length = field == 112 ? 20 : field == 118 ? 8 : 1;
  return part == 2 && (field == 112 || field == 113 || field == 118);
}

// The pay type file 05 of company 01 (its fields the default layout shows) and the default
// print layouts.
bool set_up() {
  char pattern[] = "/tmp/bench_report_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  directory = std::string(pattern) + "/";
  setenv("AUSER", directory.c_str(), 1);
  setenv("AFILES", directory.c_str(), 1);
  records_test::FileSpec pay_types;
  pay_types.number = 5;
  pay_types.record_length = 64;
  pay_types.header_fields = {{1, 'J', 4}, {2, 'J', 4}, {3, 'J', 4}, {4, 'J', 4}};
  pay_types.data_fields = {{112, 'T', 20}, {113, 'T', 1}, {118, 'D', 8}};
  records_test::write_dictionary(directory + "QPAY01FR.DAT", {pay_types});
  records_test::write_path_table(directory, {directory});
  records_test::write_data_file(directory + "QPAY0105.DAT", 64, 1);
  std::ifstream in(std::string(QPAY_SOURCE_DATA) + "/layouts/QPAY07.lay");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> records, errors;
  if (!compile_layout_sources({{"QPAY07.lay", text.str()}}, any_field, &records, &errors)) {
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    return false;
  }
  return write_sorted_file(directory + "QPAY00PL.DAT", kLayoutRecordLength, records) == 0;
}

const char* const kLeave[] = {"None", "Sick", "Vacation", "Other"};
const char* const kKinds[] = {"Regular", "Overtime", "Premium", "Other 1", "Mandatory Regular"};

// Prints the list of `count` pay types into `name`; gives the seconds it took.
double engine(int count, const std::string& name, int16_t pay_types) {
  struct {
    char date[9] = "03.15.26";
    char company[3] = "01";
    char company_name[41] = "Benchmark Company";
    double page = 0;
    double number = 0;
    char leave[9] = {};
    char label[14] = {};
    char kind[19] = {};
    char hours[3][14] = {};
    char legend[23] = {};
  } v;
  // The records as the disk holds them, and what the list program computes for each pay
  // type, are ready before the clock starts.
  OpenFile* file = open_file(pay_types);
  const size_t record_length = file->record_length;
  std::vector<uint8_t> records(record_length * (static_cast<size_t>(count) + 1));
  for (int n = 1; n <= count; ++n) {
    char description[21];
    std::snprintf(description, sizeof description, "Pay Type %-11d", n);
    field_put(2, 112, description, pay_types);
    field_put(2, 113, n % 26 == 19 ? "T" : "A", pay_types);
    const double rate = 10 + n % 90 + 0.25;
    field_put(2, 118, &rate, pay_types);
    std::memcpy(&records[record_length * static_cast<size_t>(n)], file->buffer, record_length);
  }
  char hours[50][14];
  for (int h = 0; h < 50; ++h) std::snprintf(hours[h], sizeof hours[h], "%11.4f ", h * 0.5);
  const auto start = Clock::now();
  report_state().format_number = 1;
  if (load_print_layout() != 0) return -1;
  const int16_t heading_fields[] = {1, 3, 4};
  void* heading_values[] = {v.date, v.company, v.company_name};
  for (int k = 0; k < 3; ++k) bind_value('R', 1, heading_fields[k], heading_values[k]);
  bind_value('R', 1, 2, &v.page);
  bind_value('R', 2, 1, &v.number);
  bind_value('R', 2, 2, v.leave);
  bind_value('R', 2, 3, v.label);
  bind_value('R', 2, 4, v.kind);
  for (int16_t k = 0; k < 3; ++k) bind_value('R', 2, static_cast<int16_t>(5 + k), v.hours[k]);
  bind_value('R', 2, 8, v.legend);
  BandInfo band;
  band_info(2, &band);
  report_block().device = DEVICE_FILE;
  report_block().output_handle = kOutputChosen;
  std::snprintf(report_state().output_file_name, sizeof report_state().output_file_name, "%s", name.c_str());
  begin_report_output();
  for (int n = 1; n <= count; ++n) {
    std::memcpy(file->buffer, &records[record_length * static_cast<size_t>(n)], record_length);
    v.number = n;
    std::strcpy(v.leave, kLeave[n % 4]);
    std::strcpy(v.label, n % 3 == 0 ? "Tips Paid" : "Rate/Hour");
    std::strcpy(v.kind, kKinds[n % 5]);
    for (int k = 0; k < 3; ++k) std::strcpy(v.hours[k], hours[(n + k) % 50]);
    std::strcpy(v.legend, n % 26 == 19 ? "T = Total Hours Posted" : "");
    if (v.page == 0 || lines_on_page() + band.band_lines > band.usable_lines) {
      if (v.page > 0) end_page();
      v.page += 1;
      print_band(1, 0, 'N');
    }
    print_band(2, 0, 'N');
  }
  finish_report_output();
  close_report_output();
  free_layout();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Writes `lines` to `name` with one fwrite each; gives the seconds it took.
double floor_of(const std::vector<std::string>& lines, const std::string& name) {
  const auto start = Clock::now();
  FILE* out = std::fopen(name.c_str(), "wb");
  if (out == nullptr) return -1;
  for (const std::string& line : lines) std::fwrite(line.data(), 1, line.size(), out);
  if (std::fclose(out) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  install_shell_seams();
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  setenv("OSTYPE", "5", 1);
  unsetenv("TERMNO");
  if (pipe(keyboard) != 0 || !set_up()) return 2;
  station_number();
  video_stations::fill_ansi_station(station_record);
  select_screen_driver();
  station_loaded = true;
  set_console_port_for_tests(&kConsole);
  reset_app_state();
  std::memcpy(app.application_code, "QPAY", 5);
  std::memcpy(app.company_number, "01", 3);
  app.program_number = 7;
  int16_t pay_types = -1;
  FileListEntry files[] = {{5, 1, 0, &pay_types}, {0, 0, 0, nullptr}};
  open_file_list("QPAY", "01", files);
  if (pay_types < 0) return 2;

  const std::string engine_file = directory + "LIST.TXT";
  const std::string floor_file = directory + "FLOOR.TXT";
  double best_engine = 1e9, best_floor = 1e9;
  std::vector<std::string> lines;
  for (int round = 0; round < kRounds; ++round) {
    std::fclose(std::fopen(engine_file.c_str(), "wb"));
    const double e = engine(count, engine_file, pay_types);
    if (e < 0) return 2;
    best_engine = std::min(best_engine, e);
    if (lines.empty()) lines = lines_of(engine_file);
    std::fclose(std::fopen(floor_file.c_str(), "wb"));
    const double f = floor_of(lines, floor_file);
    if (f < 0) return 2;
    best_floor = std::min(best_floor, f);
  }
  size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size();
  const double ratio = best_engine / best_floor;
  std::printf("pay type list of %d pay types to a file: %zu lines, %zu bytes; best of %d rounds\n", count,
              lines.size(), bytes, kRounds);
  std::printf("%-40s %12s %12s %8s\n", "", "ms", "ns/line", "ratio");
  std::printf("%-40s %12.2f %12.0f %8.2f\n", "report engine (print_band, pause check)", best_engine * 1e3,
              best_engine * 1e9 / lines.size(), ratio);
  std::printf("%-40s %12.2f %12.0f %8.2f\n", "floor: one fwrite per line", best_floor * 1e3,
              best_floor * 1e9 / lines.size(), 1.0);
  std::printf("goal: within %.0fx of the floor: %s\n", kGoal, ratio <= kGoal ? "met" : "MISSED");
  close_file_list(files);
  std::filesystem::remove_all(directory);
  return ratio <= kGoal ? 0 : 1;
}
