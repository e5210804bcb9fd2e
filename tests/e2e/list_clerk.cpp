// The clerk of the set-up lists and the expected texts of their prints.
#include "tests/e2e/list_clerk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace e2e {

// Drives the set-up list programs through a Terminal and brings their printed output into a
// comparable form. A ListForm tells select() which fields a list has, and a ListAnswers what to
// type in them. The calls go in screen order: open_list(), select(), then to_printer() or
// to_file(), which both end back at the action bar. Each step waits for the screen before the next
// key is typed.
const ListForm kPayTypeList{7, "(Pay Types 1-99)", {}, true};
const ListForm kDeductionTableList{8, "(Deduction Tables 1-50)", {}, false};
const ListForm kDeductionTypeList{9, "(Deduction Types 1-99)", {{8, 57}}, true};

// Point 7 is at {15, 70}, and point 8 starts the second row at {16, 4}.
Pos point(int r) { return {r <= 7 ? 15 : 16, 4 + 11 * ((r - 1) % 7)}; }

ListAnswers with_points(const std::vector<std::string>& points) { return {"", "", {}, points}; }

ListAnswers with_range(const std::string& first, const std::string& last,
                       const std::vector<std::string>& options) {
  return {first, last, options, {}};
}

namespace {
// The extra entries are applied last, so a QPAY_TODAY among them wins over kListDay.
Env with_day(Env env, const Env& extra) {
  env["QPAY_TODAY"] = kListDay;
  for (const auto& [name, value] : extra) env[name] = value;
  return env;
}
}  // namespace

// Only a reference to the form is kept, so it must outlive the clerk.
ListClerk::ListClerk(const Installation& inst, int station, const ListForm& form, const Env& extra)
    : t(inst.program("QPAY0002"), with_day(inst.station(station), extra), inst.user_dir()),
      form_(form) {}

bool ListClerk::enter(const std::string& text, Pos next) {
  t.type(text);
  t.key(Key::Return);
  return at(next);
}

bool ListClerk::open_list() {
  if (!t.wait_for_row(22, "Select- Quit,Help")) return false;
  t.type(std::to_string(form_.number));
  t.key(Key::Return);
  return t.wait_for_row(22, kListBar) && t.wait_for_row(2, form_.title);
}

bool ListClerk::select(const ListAnswers& answers) {
  t.type("P");
  t.key(Key::Return);
  // Each step pairs the text for the field under the cursor with the position of the field after
  // it.
  std::vector<std::pair<std::string, Pos>> steps = {{"", kFrom}, {answers.first, kTo}};
  std::string last = answers.last;
  for (size_t k = 0; k < form_.options.size(); ++k) {
    steps.emplace_back(last, form_.options[k]);
    // The answer waits one round, because its step needs the position of the following field;
    // missing answers become "".
    last = k < answers.options.size() ? answers.options[k] : "";
  }
  if (form_.points) {
    steps.emplace_back(last, point(1));
    // Point r is typed at point(r) and leads to point(r + 1): {"3"} is typed at point(1), then Q
    // at point(2).
    for (size_t r = 0; r < answers.points.size(); ++r)
      steps.emplace_back(answers.points[r], point(static_cast<int>(r) + 2));
    last = "Q";
  }
  if (!at(kFormat)) return false;
  for (const auto& [text, next] : steps)
    if (!enter(text, next)) return false;
  return enter(last, kDevice) && t.wait_for_row(22, "Select- Screen,Printer,Compressed,Aux Port,File,Mode");
}

bool ListClerk::to_printer(const std::string& device, const std::string& number) {
  if (!enter(device, kPrinterNumber)) return false;
  t.type(number);
  t.key(Key::Return);
  return t.wait_for_row(22, kListBar);
}

bool ListClerk::to_file(const std::string& name) {
  if (!enter("F", kFileName)) return false;
  t.type(name);
  t.key(Key::Return);
  return t.wait_for_row(22, kListBar);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string expected(const std::string& name) {
  return read_text(std::string(std::getenv("QPAY_SOURCE")) + "/tests/e2e/expected/" + name);
}

std::string as_text(const std::string& printed) {
  std::string out, line;
  std::istringstream in(printed);
  while (std::getline(in, line)) {
    // The CR goes first, or the blanks before it would not be at the end: "AB  \r" becomes "AB".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

void replace_first(const std::string& file, const std::string& from, const std::string& to) {
  std::string text = read_text(file);
  const size_t at = text.find(from);
  // A failed assertion leaves only this function, with the file unchanged; the caller goes on.
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::ofstream(file, std::ios::trunc) << text;
}

}  // namespace e2e
