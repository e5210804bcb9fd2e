// A clerk printing one of the set-up lists (programs 7, 8 and 9) at a station of a demo
// installation: picks the list on the module menu, chooses the report format, the range,
// the list's options and subtotal points, and the device; and the printed text as the
// expected texts kept in tests/e2e/expected/ hold it.
//
//   ListClerk clerk(*inst, 0, kDeductionTypeList);
//   ASSERT_SCREEN(clerk.t, clerk.open_list());
//   ASSERT_SCREEN(clerk.t, clerk.select(with_points({"3"})));
//   ASSERT_SCREEN(clerk.t, clerk.to_file(dir + "/list.txt"));
#pragma once
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/installation_fixture.h"

namespace e2e {

// What tells the lists apart on their screens.
struct ListForm {
  int number;                  // the program, as typed on the module menu
  std::string title;           // row 2 once the list is up, e.g. "(Pay Types 1-99)"
  std::vector<Pos> options;    // the list's own fields after the range
  bool points;                 // subtotal points follow
};
extern const ListForm kPayTypeList, kDeductionTableList, kDeductionTypeList;

// Where the cursor stands in the fields every list has.
inline constexpr Pos kFormat{12, 18}, kFrom{6, 57}, kTo{7, 57}, kDevice{22, 53},
    kPrinterNumber{22, 12}, kFileName{22, 10}, kDelete{22, 29};
// Subtotal point row r (1..14): seven to a screen row.
Pos point(int r);
inline constexpr const char* kListBar = "Select- Quit,Print:";
// The working date of the clerks' stations (its lists print 03.15.26).
inline constexpr const char* kListDay = "2026-03-15";

// What the clerk answers after Print: "" keeps what a field offers.
struct ListAnswers {
  std::string first, last;
  std::vector<std::string> options;   // one per options field of the list
  std::vector<std::string> points;    // the points typed before Q
};
// The whole range, what the options offer, and these points.
ListAnswers with_points(const std::vector<std::string>& points);
// A range (and the options' answers), no points.
ListAnswers with_range(const std::string& first, const std::string& last,
                       const std::vector<std::string>& options = {});

class ListClerk {
 public:
  ListClerk(const Installation& inst, int station, const ListForm& form, const Env& extra = {});

  Terminal t;

  bool at(Pos p) { return t.wait_entering(p.row, p.col); }
  // Types `text` and RTN; true when the cursor reaches the field at `next`.
  bool enter(const std::string& text, Pos next);
  // The list from the module menu; true when its action bar is up.
  bool open_list();
  // Print, the format offered and the answers: true at the device question.
  bool select(const ListAnswers& answers = ListAnswers{"", "", {}, {}});
  // A printer (P, or C compressed) and its number; true when the list is printed and the
  // bar is back.
  bool to_printer(const std::string& device, const std::string& number);
  // The file device with `name`; true when the list is printed and the bar is back.
  bool to_file(const std::string& name);

 private:
  const ListForm& form_;
};

// A file read whole ("" when it cannot be read).
std::string read_text(const std::string& path);
// An expected text of tests/e2e/expected/.
std::string expected(const std::string& name);
// A list as it went to a printer or a file, in the expected texts' form: lines without their
// CR LF and trailing blanks, one "\n" after each.
std::string as_text(const std::string& printed);
// Replaces the first `from` in `file` by `to` (a test's edit of the data sources).
void replace_first(const std::string& file, const std::string& from, const std::string& to);

}  // namespace e2e
