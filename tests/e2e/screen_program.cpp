// The screen-format test program (application QTST, program 90), driven by the end-to-end
// tests as an operator would drive a maintenance program:
//   screen_program install pc|ansi SOURCE   builds the installation in AUSER (which AFILES
//       names too): the station record, the message file, the keyed data file with its index
//       and dictionary, and the screen-format file compiled from the screen source SOURCE
//   screen_program SCENARIO                  starts as every program does and runs one of
//       paint, values, backup, jump, rules, lookup (screens of tests/e2e/screens/TEST.scr),
//       or missing (a program the screen-format file has no screens for)
// Each scenario shows the load's result on row 20, ends with "Scenario done" on row 22 and
// waits for a key.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/station.h"
#include "platform/console.h"
#include "platform/system.h"
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/record_file.h"
#include "screen/dates.h"
#include "screen/field_edit.h"
#include "screen/keys.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"
#include "screen/screen_print.h"
#include "screen/video.h"
#include "shell/company.h"
#include "shell/shell_seams.h"
#include "shell/startup.h"
#include "shell/system_tables.h"
#include "tests/e2e/screen_program.h"
#include "tests/support/records_fixture.h"
#include "tests/support/video_stations.h"
#include "tools/screen_source.h"

namespace {

using namespace screen_program;

// Results go on row 19, just above the load result that run prints on row 20. The first pass of
// jump also uses row 18.
constexpr int16_t kResultRow = 19;
constexpr int16_t kDoneRow = 22;

// The two files of the program: codes with names, and their key index.
std::vector<records_test::FileSpec> program_files() {
  records_test::FileSpec data{
      kDataFile, kDataRecordLength, 'M', 1, {{kIndexFile, 'S'}},
      {{1, 'J', 4}, {2, 'J', 4}, {3, 'J', 4}, {4, 'J', 4}},
      {{kCodeField, 'T', kCodeLength, 'S'}, {kNameField, 'T', kNameLength}}};
  // A node takes 2 + 4 bytes and then kKeyLength + 4 for each of its kIndexKeys keys, and the sum
  // must fit 16 bits. add_records passes the same two constants to write_index_file, so dictionary
  // and file agree on the layout.
  const auto node_size = static_cast<uint16_t>(2 + 4 + kIndexKeys * (kKeyLength + 4));
  records_test::FileSpec index{kIndexFile, node_size, 'I', 1, {}, {},
                               {{kCodeField, 'T', kCodeLength}}};
  return {data, index};
}

// Gives the screen compiler field types and lengths from the same specifications that add_records
// writes to the installed dictionary, so the two cannot drift apart. Part 1 searches the header
// fields, any other part the data fields. When nothing matches, type and length stay untouched.
bool dictionary_lookup(const std::string& application, int file, int part, int field, char* type,
                       int* length) {
  if (application != kApplication) return false;
  for (const records_test::FileSpec& spec : program_files()) {
    if (spec.number != file) continue;
    for (const records_test::FieldSpec& f : part == 1 ? spec.header_fields : spec.data_fields) {
      if (f.number != field) continue;
      *type = f.type;
      *length = f.length;
      return true;
    }
  }
  return false;
}

// Messages the screens show, as records 1..kMessageCount of UTMESSAG.DAT.
bool write_message_file(const std::string& dir) {
  constexpr int kMessageCount = 70;
  constexpr int kRecord = 68;
  std::vector<uint8_t> file(static_cast<size_t>(kRecord) * (kMessageCount + 1), 0);
  // Record 0 is the header: 71 and then 70 three times, big-endian. Message n therefore starts at
  // byte 68 * n, message 62 at 4216.
  put_be32(file.data(), kMessageCount + 1);
  put_be32(file.data() + 4, kMessageCount);
  put_be32(file.data() + 8, kMessageCount);
  put_be32(file.data() + 12, kMessageCount);
  for (int n = 1; n <= kMessageCount; ++n) {
    uint8_t* r = file.data() + static_cast<size_t>(kRecord) * n;
    r[0] = 'E';
    // At most 60 characters and the closing null are kept, in bytes 3 to 63 of the record; a
    // longer text is cut.
    std::snprintf(reinterpret_cast<char*>(r + 3), 61, "%s", message_text(n));
  }
  std::string name = dir + "UTMESSAG.DAT";
  int16_t handle = -1;
  if (fs_create(name.data(), 1, &handle) != 0) return false;
  // The whole file goes out in one write whose length is an int16_t: 68 * 71 = 4828 bytes. With
  // this record size the length fits up to 480 messages.
  bool ok = fs_write(file.data(), 0, static_cast<int16_t>(file.size()), handle) == 0;
  // The close stands first in the condition so that the handle is released even after a failed
  // write.
  return fs_close(handle) == 0 && ok;
}

// The codes and names, added through the record operations so the index holds their keys.
bool add_records(const std::string& dir) {
  records_test::write_path_table(dir, {dir});
  records_test::write_dictionary(dir + "QTST01FR.DAT", program_files());
  records_test::write_data_file(dir + "QTST0101.DAT", kDataRecordLength, kCapacity);
  records_test::write_index_file(dir + "QTST0102.DAT", kKeyLength, kIndexKeys, 64);
  int16_t data = -1, index = -1;
  // Opening stores the handles through these pointers. No count is passed, so the zero entry ends
  // the list.
  FileListEntry list[] = {{kDataFile, 0, 0, &data}, {kIndexFile, 0, 0, &index}, {0, 0, 0, nullptr}};
  if (open_file_list(kApplication, kCompany, list) != 0) return false;
  bool ok = true;
  for (const Code& code : kCodes) {
    int32_t record = 0;
    // After the first failure ok stays false and the remaining codes are skipped, but the loop
    // still runs out and the files are closed below.
    ok = ok && clear_record_part(2, data) == 0 && field_put(2, kCodeField, code.code, data) == 0 &&
         field_put(2, kNameField, code.name, data) == 0 && record_op(2, &record, data, 'A') == 0;
  }
  close_file_list(list);
  return ok;
}

bool compile_screens(const std::string& dir, const char* source) {
  std::ifstream in(source);
  std::stringstream text;
  text << in.rdbuf();
  // Reading through rdbuf() does not change the state of the stream, so this tests whether the
  // file could be opened. An empty source passes and goes to the compiler.
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", source);
    return false;
  }
  std::vector<std::string> errors;
  const std::string output = dir + "QTSTSCFM.DAT";
  const bool ok = compile_screen_sources({{source, text.str()}}, dictionary_lookup, output.c_str(),
                                         &errors);
  for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
  return ok;
}

// Returns 2 when AUSER is missing or empty, 1 when a step fails and 0 on success. File names are
// appended to the directory as it stands, so AUSER must end with its separator.
int install(const char* station, const char* source) {
  const char* directory = platform::env("AUSER");
  if (directory == nullptr || directory[0] == '\0') {
    std::fprintf(stderr, "AUSER must name the installation directory\n");
    return 2;
  }
  const std::string dir = directory;
  station_number();   // the start-up checks the file services rely on
  uint8_t record[video_stations::kRecordLength];
  if (std::strcmp(station, "pc") == 0) video_stations::fill_pc_station(record);
  else video_stations::fill_ansi_station(record);
  // Both dates are set after the station record is filled, so they replace whatever the fill put
  // there. Nine bytes are eight characters and the closing null.
  std::memcpy(record + ST_WORKING_DATE, kWorkingDate, 9);
  std::memcpy(record + ST_LAST_DATE, kWorkingDate, 9);
  if (!video_stations::write_station_file(dir, record)) return 1;
  // The steps stop at the first failure; files written before it remain.
  if (!write_message_file(dir) || !add_records(dir) || !compile_screens(dir, source)) return 1;
  return 0;
}

template <class... A>
void result_line(int16_t row, const char* format, const A&... a) {
  // Without clearing the row first, the tail of a longer earlier text would remain behind a
  // shorter one.
  screen_clear_line(row);
  screen_print_at(row, 0, ATTR_NORMAL, format, a...);
}

// Painting and entry use the pointer in later calls, so the scenarios bind static variables. A
// failure is only shown on the result row, where a later result line replaces it.
void bind(int16_t screen, int16_t number, void* pointer) {
  if (bind_value('S', screen, number, pointer) != 0)
    result_line(kResultRow, "bind %d %d failed", screen, number);
}

void paint() { paint_screen(1); }

void values(int16_t data) {
  static char text[81] = "Hello";
  static double amount = -1234.5, unsigned_amount = 12.35, fixed = 4321.125, zero = 0;
  static int16_t short_value = -42, zero_short = 0;
  static int32_t long_value = 123456789;
  // A local static is initialised on the first call, so the date is converted after program_start
  // has run.
  static double date = date_serial("07/04/76");
  static uint8_t byte = 200;
  // The order is that of the value numbers on screen 2: value n is pointers[n - 1], so number 4 is
  // fixed.
  void* pointers[] = {text, &amount, &unsigned_amount, &fixed, &short_value, &long_value,
                      &date, &byte, &zero, &zero_short};
  for (int16_t n = 1; n <= 10; ++n) bind(2, n, pointers[n - 1]);
  // The record must be read before show_fields, because screen 2 also shows a field of the data
  // record.
  int32_t record = kShownRecord;
  record_op(2, &record, data, 'G');
  paint_screen(2);
  show_fields(2, 0);
}

// Screens 3 and 4 in turn; backing out of screen 4 returns to screen 3's last field.
void backup() {
  static char name[81] = "";
  static int16_t count = 0;
  static double rate = 0, date = 0;
  bind(3, 1, name);
  bind(3, 2, &count);
  bind(4, 1, &rate);
  bind(4, 2, &date);
  // Both screens are painted before entry begins, so they stand together while the operator moves
  // between them.
  for (int16_t s : {3, 4}) {
    paint_screen(s);
    show_fields(s, 0);
  }
  int16_t state = 0, screen = 3, backups = 0, result = 0;
  // Backing out of screen 4 once gives backups 1 and re-enters screen 3 with state -2; completing
  // 3 and then 4 ends the loop with screen 5. Backing out of screen 3 leaves at once, with result
  // still BACK_UP.
  while (screen <= 4) {
    result = enter_screen(screen, 0, &state);
    if (result != BACK_UP) {
      ++screen;
      // State 0 starts the next screen at its first field; it is also the state shown after a
      // completed run.
      state = 0;
      continue;
    }
    ++backups;
    if (screen == 3) break;
    screen = 3;   // state is -2: screen 3 resumes at its last field
  }
  char shown[9];
  format_date(static_cast<int32_t>(date), shown);
  result_line(kResultRow, "Result %d state %d backups %d: [%s] %d %.2f %s", result, state, backups,
              name, count, rate, shown);
}

void jump() {
  static int16_t values[5] = {11, 22, 33, 0, 0};
  for (int16_t n = 1; n <= 5; ++n) bind(5, n, &values[n - 1]);
  paint_screen(5);
  show_fields(5, 0);
  // The second pass starts from the values the first one left: after 44 and 55 are entered, it
  // begins with 11 22 33 44 55.
  for (int16_t pass = 1; pass <= 2; ++pass) {
    int16_t state = 0;
    int16_t result = enter_screen(5, 0, &state);
    // Pass 1 is shown on row 19 - 2 + 1 = 18 and pass 2 on row 19, so both results stay visible.
    result_line(static_cast<int16_t>(kResultRow - 2 + pass), "Pass %d result %d: %d %d %d %d %d",
                pass, result, values[0], values[1], values[2], values[3], values[4]);
  }
}

void rules() {
  static int16_t range = 0, limited = 0;
  static char list[81] = "", key[81] = "", exists[81] = "";
  static int32_t record = 0, nonzero = 0;
  void* pointers[] = {&range, &limited, list, key, exists, &record, &nonzero};
  for (int16_t n = 1; n <= 7; ++n) bind(6, n, pointers[n - 1]);
  // The limits of value 2 come from the program and must be set before entry: 99 and 250 are
  // refused, 150 is taken.
  set_field_limits(6, 2, "100", "200");
  paint_screen(6);
  show_fields(6, 0);
  int16_t state = 0;
  int16_t result = enter_screen(6, 0, &state);
  // The brackets make blank padding visible: AC typed into the key field comes back as [ACORN ].
  result_line(kResultRow, "Result %d: %d %d [%s] [%s] [%s] %ld %ld", result, range, limited, list,
              key, exists, record, nonzero);
}

void lookup() {
  static char code[81] = "", other[81] = "";
  bind(7, 1, code);
  bind(7, 2, other);
  paint_screen(7);
  show_fields(7, 0);
  int16_t state = 0;
  int16_t result = enter_screen(7, 0, &state);
  result_line(kResultRow, "Result %d: [%s] [%s]", result, code, other);
}

// A name not listed here, such as missing, runs nothing; run still finishes normally.
void run_scenario(const std::string& s, int16_t data) {
  if (s == "paint") paint();
  else if (s == "values") values(data);
  else if (s == "backup") backup();
  else if (s == "jump") jump();
  else if (s == "rules") rules();
  else if (s == "lookup") lookup();
}

int run(const char* scenario) {
  platform::console_raw_enter();
  // The lengths in these copies include the closing null. The identity is set before program_start
  // and appears in front of messages, as in QTST90:02.00.
  std::memcpy(app.application_code, kApplication, 5);
  std::memcpy(app.version_text, "02.00", 6);
  std::memcpy(app.company_number, "00", 3);
  const std::string s = scenario;
  // "missing": a program without screens in the file.
  app.program_number = s == "missing" ? kProgramWithoutScreens : kProgram;
  std::snprintf(app.program_title, sizeof app.program_title, "%s", "Screen Test");
  program_start();
  screen_reset();
  const int16_t loaded = load_screen_formats();
  screen_print_at(kResultRow + 1, 0, ATTR_NORMAL, "Loaded %d", loaded);
  int16_t data = -1, index = -1;
  FileListEntry list[] = {{kDataFile, 1, 0, &data}, {kIndexFile, 1, 0, &index}, {0, 0, 0, nullptr}};
  open_file_list(kApplication, kCompany, list);
  // Any load result but 0 skips the scenario, so no screen is painted or entered; the number on
  // row 20 tells why, for example 44 or 47.
  if (loaded == 0) run_scenario(s, data);
  close_file_list(list);
  screen_print_at(kDoneRow, 0, ATTR_PROMPT, "%s", "Scenario done");
  char none[1] = "";
  // A field of width 0 takes no text and only waits for a key, so one byte for the null is enough.
  // Column 14 leaves a blank after the 13 characters of the text.
  field_edit(kDoneRow, 14, ATTR_PROMPT, 0, none);
  screen_reset();
  platform::console_restore();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The seams are installed before either branch, since both installing and running use the
  // services.
  install_shell_seams();
  if (argc == 4 && std::strcmp(argv[1], "install") == 0) return install(argv[2], argv[3]);
  if (argc == 2) return run(argv[1]);
  std::fprintf(stderr, "usage: screen_program install pc|ansi SOURCE | screen_program SCENARIO\n");
  return 2;
}
