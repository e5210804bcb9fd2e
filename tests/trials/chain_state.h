// What the trials of line chains share: the chains they run over (the pay type lines of
// work orders, the pay type lines and the deduction lines of employees, each as its owner's
// program keeps them), a demo installation's owners and their line file opened in this
// process, the changes the trials make (a line added, given another key and moved, deleted),
// and the chains read as the next user of an owner finds them, with what is not as a sound
// chain has it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "payroll/line_chain.h"
#include "payroll/record_rules.h"
#include "records/dictionary.h"

namespace chain_trial {

struct Files;

// The fields of a line that make its key: the item (pay type, deduction type) and the parts
// after it that the line's kind keys on.
struct LineValues {
  int16_t item = 0;
  std::string work_order, wc_code;
  uint8_t union_number = 0;
};
enum class KeyPart { work_order, wc_code, union_number };

// A chain the trials run over: the owner's program's rules (its file, its new record, the
// line file, chain fields and order of the line kind) and what the trials need beside them.
// A trial names its lines by numbers: line n has the item n / 4, and the first and second
// part of `parts` set when bit 1 and bit 0 of n are, so that line numbers ascend as the
// keys do and lines of one item differ in the other parts of the key.
struct ChainCase {
  const char* name;
  const RecordRules& (*rules)();
  int16_t kind;                    // the line kind of the owner's rules
  int16_t indexes[4];              // the owner file's key indexes, 0-ended
  int16_t item_field;
  KeyPart parts[2];
  // The key of a line as the owner's program builds it from entered values.
  void (*key)(const LineValues& values, uint8_t* key);
  // Builds an owner of the code (work order code, employee number) in area 2 of the owner
  // file, its record's key fields and new values set.
  void (*new_owner)(int16_t owner_file, const std::string& code);

  int16_t owner_file() const { return rules().file; }
  const LineRules& lines() const { return rules().lines[kind]; }
};
// Work orders' pay type lines, employees' pay type lines, employees' deduction lines.
extern const ChainCase kChainCases[3];
// The cases as gtest names and prints them.
inline std::string case_name(const ::testing::TestParamInfo<ChainCase>& info) { return info.param.name; }
inline void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

// A company's owners, their indexes and the line file of the case. Not copied: the file
// list names its members.
struct Files {
  explicit Files(const ChainCase& c) : kase(&c) {}
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  const ChainCase* kase;
  const char* company = "01";
  int16_t owners = -1, lines = -1;
  int16_t indexes[3] = {-1, -1, -1};
  int16_t open();
  void close();

 private:
  FileListEntry list_[6] = {};
};

// `qpay-admin init` of a demo installation at `root` (ending in '/'): true on success.
bool install_demo(const std::string& root);
// Fresh record-layer state on the installation at `root`, messages held.
void use_installation(const std::string& root);
// Adds an owner of the code with no lines: its record, or 0.
int32_t add_owner(Files& f, const std::string& code);

// Locks the owner (waiting while another station holds it) and reads it; gives its chain.
LineChain take(Files& f, int32_t owner);
// The line of the chain with the line number: > 0, 0 when there is none, -1 when the walk
// fails.
int32_t line_of(Files& f, const LineChain& chain, int number);
// The changes, on a chain taken: the line of the number added at its place (LINE_DUPLICATE
// when the chain has one), line `line` given the key of another number and moved to its
// place, line `line` deleted. Each gives what the routines give.
int16_t add_line(Files& f, LineChain& chain, int number);
int16_t move_line_to(Files& f, LineChain& chain, int32_t line, int number);
int16_t delete_line(LineChain& chain, int32_t line);

// What the next user of an owner finds: the line numbers of its chain walked forwards, and
// what is not as a sound chain has it.
struct Found {
  std::vector<int> numbers;
  int unreached = 0;    // live lines of the owner no walk from its first line reaches
  int previous = 0;     // previous links that disagree with the forward walk
  int last = 0;         // a last field that is not the walk's last line
  int marked = 0;       // a last field that holds the mark of a change under way
  int broken = 0;       // a walk into a free slot or another owner's line, a circle, keys out of order
  bool back_agrees = true;   // the walk back from the last field meets the same lines
  int total() const { return unreached + previous + last + marked + broken; }
};
// The chains of the owners; one pass over the line file finds the lines no walk reaches.
std::map<int32_t, Found> find_chains(Files& f, const std::vector<int32_t>& owners);

}  // namespace chain_trial
