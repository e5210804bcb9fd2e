// The operator of a maintenance program and the fixture of its tests.
#include "tests/e2e/maintenance_operator.h"

#include <chrono>

namespace e2e {

// Plays an operator by typing keys and then waiting for the screen state they should bring, so a
// false result marks the step that went wrong. Waits for an input field go through at(), and those
// for an action bar compare the start of row 22. The look-up list has an order: lists() opens it,
// then picks() or quits_list() closes it. MaintenanceTest owns the installation the operator works
// on and checks its files for consistency after the test.
Operator::Operator(const Installation& inst, int station, const std::string& program_id)
    : t(inst.program("QPAY0002"), inst.station(station), inst.user_dir()),
      program_id_(program_id) {}

namespace {
// Where both name a variable, the value from `more` wins.
Env joined(Env env, const Env& more) {
  for (const auto& [name, value] : more) env[name] = value;
  return env;
}
}  // namespace

Operator::Operator(const Installation& inst, int station, const std::string& program_id,
                   const Env& more)
    : t(inst.program("QPAY0002"), joined(inst.station(station), more), inst.user_dir()),
      program_id_(program_id) {}

bool Operator::open(int number, const std::string& bar) {
  if (!t.wait_for_row(22, "Select- Quit,Help")) return false;
  t.type(std::to_string(number));
  t.key(Key::Return);
  // Searching backwards from position 0 can match only there, so this tests that the row starts
  // with `bar`.
  return t.wait_until([&] { return t.row(22).rfind(bar, 0) == 0; });
}

bool Operator::company(const std::string& number, const std::string& name) {
  if (!t.wait_for_row(22, "Select- Quit,Help")) return false;
  t.type("N");
  t.key(Key::Return);
  if (!t.wait_for_row(22, "Enter New Company Number")) return false;
  t.type(number);
  t.key(Key::Return);
  // The name shows which company is in use, and the prompt that the menu takes choices again.
  return t.wait_for_row(1, name) && t.wait_for_row(22, "Select- Quit,Help");
}

bool Operator::at(Pos p, int timeout_ms) {
  auto entering = [&] {
    const Cell c = t.cell(p.row, p.col);
    return t.cursor_row() == p.row && t.cursor_col() == p.col &&
           ((c.bg == 7 && c.fg == 0) || c.underline);
  };
  // The deadline is tested only between rounds, so a call may run somewhat over timeout_ms; with 0
  // it gives false without looking at the screen.
  const auto deadline = Terminal::Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Terminal::Clock::now() < deadline) {
    // The field is tested again after the screen settles, since the first match may be a cursor
    // passing through while the program paints. A miss starts another round.
    if (t.wait_until(entering, 50) && t.settle(40, 500) && entering()) return true;
  }
  return false;
}

bool Operator::bar(const std::string& bar) {
  return t.wait_until([&] { return t.row(22).rfind(bar, 0) == 0; });
}

bool Operator::choose(const std::string& name, Pos then) {
  t.type(name.substr(0, 1));
  // With a negative row nothing has been waited for yet, so the caller must wait for what the
  // choice opens, for example with bar().
  t.key(Key::Return);
  // A choice that opens another bar at once may replace its "Selected." line unseen.
  if (then.row < 0) return true;
  return t.wait_for_row(22, name + " Selected.") && at(then);
}

bool Operator::enter(const std::string& text, Pos next) {
  t.type(text);
  t.key(Key::Return);
  return at(next);
}

// Stops at the first field that is not reached; an empty path types nothing and gives true.
bool Operator::walk(const std::vector<Pos>& path) {
  for (Pos p : path)
    if (!enter("", p)) return false;
  return true;
}

bool Operator::refused(const std::string& text, const std::string& shown, Pos then) {
  // Taken before typing, so that the bell of an earlier message does not count. The same message
  // may still stand on row 23 from a previous refusal, and its text alone would prove nothing.
  const size_t mark = t.bytes_received();
  t.type(text);
  t.key(Key::Return);
  // "QPAY05:02.01:" and "0/62E-Invalid entry." make "QPAY05:02.01:0/62E-Invalid entry.".
  const std::string line = program_id_ + shown;
  // The message rings the bell as it comes; only the cells that changed are redrawn.
  return t.wait_until([&] {
    return t.raw().find('\a', mark) != std::string::npos &&
           t.row(23).find(line) != std::string::npos;
  }) && at(then);
}

bool Operator::confirm(const std::string& answer, Pos then) {
  if (!t.wait_for_row(22, "ARE YOU SURE")) return false;
  t.type(answer);
  t.key(Key::Return);
  // The question must leave the screen before the cursor is looked for at `then`.
  return t.wait_gone("ARE YOU SURE") && at(then);
}

bool Operator::delete_with(const std::string& code, Pos key) {
  t.type("D");
  t.key(Key::Return);
  if (!t.wait_for_row(22, "Enter Company 01's Authorization For Delete:")) return false;
  t.type(code);
  t.key(Key::Return);
  return at(key);
}

// Text already on that row satisfies the wait at once, so `text` should be something only the
// selected record brings.
bool Operator::select(const std::string& key, int row, const std::string& text) {
  t.type(key);
  t.key(Key::Return);
  return t.wait_for_row(row, text);
}

bool Operator::help(const std::string& title, Pos back) {
  t.key(Key::F1);
  if (!t.wait_for(title)) return false;
  t.type(" ");
  return t.wait_gone(title) && (back.row < 0 || at(back));
}

bool Operator::help_on_each(const std::vector<std::pair<Pos, std::string>>& fields,
                            const std::string& key) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!help(fields[i].second, fields[i].first)) {
      ADD_FAILURE() << "no help " << fields[i].second;
      return false;
    }
    // With three fields, `key` is typed at the first and a bare RTN at the second; the third gets
    // its help only, and the entry stays there.
    if (i + 1 < fields.size() && !enter(i == 0 ? key : "", fields[i + 1].first)) return false;
  }
  return true;
}

namespace {
// The first row of the look-up list's entries, and the text of its last row.
constexpr int kListRow = 6;
const char* const kListKeys = "<RTN>=Select";
}  // namespace

bool Operator::lists(const std::vector<std::string>& rows) {
  t.key(Key::F6);
  if (!t.wait_for(kListKeys)) return false;
  return t.wait_until([&] {
    for (size_t i = 0; i < rows.size(); ++i)
      if (t.row(kListRow + static_cast<int>(i)).find(rows[i]) == std::string::npos) return false;
    return true;
  });
}

bool Operator::picks(const std::string& typed, int down, Pos p, const std::string& text,
                     int width) {
  t.type(typed);
  // The list must have moved to the typed text before Down is pressed, or the steps would count
  // from the old place.
  if (!typed.empty() && !t.settle()) return false;
  t.key(Key::Down, down);
  t.key(Key::Return);
  if (!t.wait_gone(kListKeys) || !at(p)) return false;
  // The field's empty positions show the station's input character.
  std::string shown = field(p, width);
  // Both stations' fillers are removed wherever they stand, so "12___" reads "12" and `text`
  // cannot itself hold an underscore. field() trimmed the blanks before this, so a blank between
  // the text and its fillers stays.
  for (const std::string filler : {"\xc2\xb7", "_"})
    for (size_t at = shown.find(filler); at != std::string::npos; at = shown.find(filler))
      shown.erase(at, filler.size());
  return shown == text;
}

bool Operator::quits_list(Pos p) {
  t.key(Key::Esc);
  return t.wait_gone(kListKeys) && at(p);
}

bool Operator::back_to(const std::string& bar) {
  t.key(Key::Up);
  return t.wait_until([&] { return t.row(22).rfind(bar, 0) == 0; });
}

std::string Operator::field(Pos p, int width) const {
  std::string s = t.text(p.row, p.col, width);
  const size_t start = s.find_first_not_of(' ');
  // A blank field has no start and gives ""; "  40.00 " starts at 2, ends at 6 and gives the 5
  // characters "40.00".
  return start == std::string::npos ? "" : s.substr(start, s.find_last_not_of(' ') - start + 1);
}

void hours_as_minutes(const std::string& data_dir) {
  const std::string companies = data_dir + "/companies.company";
  // The whole source line must match, its remark and inner blanks included, so a change to it in
  // companies.company must be repeated here.
  ASSERT_TRUE(replace_source_line(
      companies, "header 01 26 0                   # hours held as decimal hours",
      "  header 01 26 1"));
  ASSERT_TRUE(replace_source_line(
      companies, "header 01 27 0                   # and shown as decimal hours",
      "  header 01 27 1"));
}

void MaintenanceTest::TearDown() {
  // A test may end before install() or with an installation that was not built; then there are no
  // files to check.
  if (!inst || !inst->ready()) return;
  std::string report;
  EXPECT_TRUE(inst->consistent(&report)) << report;
}

std::map<int, std::map<int, std::string>> MaintenanceTest::lines_of(const std::string& file,
                                                                    int kind_field,
                                                                    int owner_kind,
                                                                    int owner) const {
  std::map<int, std::map<int, std::string>> lines;
  // Fields are compared as decimal text, so owner 7 matches "7" but not "07". The owner's number
  // is always read from field 5, while the field of its kind is given by the caller.
  for (auto& [number, fields] : inst->records(file))
    if (fields[kind_field] == std::to_string(owner_kind) && fields[5] == std::to_string(owner))
      lines[number] = fields;
  return lines;
}

void MaintenanceTest::install(const std::function<void(const std::string&)>& edit) {
  inst = std::make_unique<Installation>(edit);
  // A failure here ends install() but not the test that called it, and `inst` stays set, which is
  // why TearDown() also asks ready().
  ASSERT_TRUE(inst->ready()) << inst->error();
}

}  // namespace e2e
