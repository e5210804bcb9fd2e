// An operator at one station of a fresh demo installation, working a maintenance program
// through the module menu: picks the program and its actions, types into the field under the
// cursor and waits for the next one, answers the confirmation, and reads messages and fields
// back off the screen. The fixture checks the installation's files after every test.
//
//   e2e::MaintenanceTest::install();
//   Operator op(*inst, 0, "QPAY05:02.01:");
//   ASSERT_SCREEN(op.t, op.open(5, "Select- Quit,Workers' Comp.,Union:"));
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/installation_fixture.h"

namespace e2e {

// The line files of company 01, and the bars of the line editor.
inline const char* const kPayLines = "QPAY0117.DAT";
inline const char* const kDeductionLines = "QPAY0116.DAT";
inline const std::string kLineKindBar = "Select- Quit,Pay Types,Deduction Types:";
inline const std::string kLineBar = "Select- Quit,Add,Change,Delete:";

class Operator {
 public:
  // `program_id` begins every message line of the program ("QPAY05:02.01:").
  Operator(const Installation& inst, int station, const std::string& program_id);
  // The same with further environment of the programs (a fault plan).
  Operator(const Installation& inst, int station, const std::string& program_id, const Env& more);

  Terminal t;

  // Picks program `number` on the module menu; true when the row of its first bar reads
  // `bar` (its prompt from the start).
  bool open(int number, const std::string& bar);
  // Picks the company on the module menu (New); true when the menu is back with its name.
  bool company(const std::string& number, const std::string& name);
  // True once the field at `p` is being entered: the cursor stands in it, it shows the field
  // attribute (black on grey on the PC console, underlined on the terminal), and the program
  // has stopped writing. The cursor alone passes field positions while the program paints.
  bool at(Pos p, int timeout_ms = 5000);
  // True once row 22 reads `bar` from its start (an action bar, a kind bar).
  bool bar(const std::string& bar);
  // Picks a choice of the bar by its first letter; true at `then` (a field) after
  // "<name> Selected." showed. With a row below 0 it only types the choice.
  bool choose(const std::string& name, Pos then);
  // Types `text` and RTN into the field under the cursor; true when the cursor reaches `next`.
  bool enter(const std::string& text, Pos next);
  // RTN through fields, each time waiting for the next of `path`.
  bool walk(const std::vector<Pos>& path);
  // Types `text` and RTN; true when message `shown` (context, number, kind and text, as in
  // "0/62E-Invalid entry.") appears on the message line after that and the cursor is at
  // `then`.
  bool refused(const std::string& text, const std::string& shown, Pos then);
  // Answers the confirmation (which must come) and waits for the field at `then`.
  bool confirm(const std::string& answer, Pos then);
  // Picks Delete and gives company 01's authorization code (`code`); true at `key`.
  bool delete_with(const std::string& code, Pos key);
  // Types `key` and RTN; true when row `row` shows `text` (the record selected).
  bool select(const std::string& key, int row, const std::string& text);
  // F1: true when the help text titled `title` opens, and once a key closed it, the entry
  // goes on at `back` (row below 0: wherever it was).
  bool help(const std::string& title, Pos back);
  // From the key field of a Change: F1 at each field of `fields` in entry order, RTN on to
  // the next (the key typed at the first); true when every help text came.
  bool help_on_each(const std::vector<std::pair<Pos, std::string>>& fields,
                    const std::string& key);
  // F6 in the field under the cursor: true once the look-up list is open and its rows from
  // the top hold `rows` (each text within its row).
  bool lists(const std::vector<std::string>& rows);
  // In the open list: types `typed` (the list starts there), moves Down `down` times and
  // picks with RTN; true once the list closed and the field at `p`, entered again, reads
  // `text` within its first `width` columns.
  bool picks(const std::string& typed, int down, Pos p, const std::string& text, int width);
  // Esc out of the open list: true once it closed and the entry is back at `p`.
  bool quits_list(Pos p);
  // Up Arrow out of the key field; true when row 22 reads `bar` from its start.
  bool back_to(const std::string& bar);
  // The field's text without blanks at its ends.
  std::string field(Pos p, int width) const;

 private:
  std::string program_id_;
};

// The name of a suite's station parameter, 0 (the PC console) or 1 (the ANSI terminal).
inline std::string station_name(const ::testing::TestParamInfo<int>& info) {
  return info.param == 0 ? "PcConsole" : "AnsiTerminal";
}

// An edit of the data sources: the demo company holds hours as hours.minutes and shows them
// as hh:mm.
void hours_as_minutes(const std::string& data_dir);

class MaintenanceTest : public ::testing::Test {
 protected:
  void TearDown() override;
  // A fresh demo installation; `edit` may change its data sources first.
  void install(const std::function<void(const std::string&)>& edit = {});
  // A record of a data file of company 01 (or another company's file name).
  std::map<int, std::string> record(const std::string& file, int number) const {
    return inst->record(file, number);
  }
  // The lines of a line file of company 01 that name record `owner` of the owner file
  // `owner_kind` in their owner kind field `kind_field`, by record number.
  std::map<int, std::map<int, std::string>> lines_of(const std::string& file, int kind_field,
                                                     int owner_kind, int owner) const;
  std::unique_ptr<Installation> inst;
};

}  // namespace e2e
