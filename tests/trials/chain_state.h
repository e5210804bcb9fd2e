// What the trials of line chains share: a demo installation's work orders (file 11) and
// their pay type lines (file 17) opened in this process, the changes the trials make (a
// line of a pay type added, moved to another pay type, deleted), and the chains read as
// the next user of a work order finds them, with what is not as a sound chain has it.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "payroll/line_chain.h"
#include "records/dictionary.h"

namespace chain_trial {

// A company's work orders, their index and their pay type lines.
struct Files {
  const char* company = "01";
  int16_t owners = -1, index = -1, lines = -1;
  FileListEntry list[4] = {{FILE_COST_CENTERS, 0, 0, &owners},
                           {FILE_COST_CENTER_INDEX, 0, 0, &index},
                           {FILE_PAY_LINES, 0, 0, &lines},
                           {0, 0, 0, nullptr}};
  int16_t open() { return open_file_list("QPAY", company, list); }
  void close() { close_file_list(list); }
};

// `qpay-admin init` of a demo installation at `root` (ending in '/'): true on success.
bool install_demo(const std::string& root);
// Fresh record-layer state on the installation at `root`, messages held.
void use_installation(const std::string& root);
// Adds a work order of the code with no lines: its record, or 0.
int32_t add_work_order(Files& f, const std::string& code);

// Locks the work order (waiting while another station holds it) and reads it; gives its
// chain of pay type lines.
LineChain take(Files& f, int32_t owner);
// The line of the chain with the pay type: > 0, 0 when there is none, -1 when the walk
// fails.
int32_t line_of(Files& f, const LineChain& chain, int item);
// The changes, on a chain taken: a line of the pay type added at its place (LINE_DUPLICATE
// when the chain has one), line `line` given another pay type and moved to its place, line
// `line` deleted. Each gives what the routines give.
int16_t add_line(Files& f, LineChain& chain, int item);
int16_t move_line_to(Files& f, LineChain& chain, int32_t line, int item);
int16_t delete_line(LineChain& chain, int32_t line);

// What the next user of a work order finds: the pay types of its chain walked forwards, and
// what is not as a sound chain has it.
struct Found {
  std::vector<int> items;
  int unreached = 0;    // live lines of the work order no walk from its first line reaches
  int previous = 0;     // previous links that disagree with the forward walk
  int last = 0;         // a last field that is not the walk's last line
  int marked = 0;       // a last field that holds the mark of a change under way
  int broken = 0;       // a walk into a free slot or another owner's line, a circle, keys out of order
  bool back_agrees = true;   // the walk back from the last field meets the same lines
  int total() const { return unreached + previous + last + marked + broken; }
};
// The chains of the work orders; one pass over the line file finds the lines no walk
// reaches.
std::map<int32_t, Found> find_chains(Files& f, const std::vector<int32_t>& owners);

}  // namespace chain_trial
