// The trials' chains, their owners, their changes and the chains as the next user finds them.
#include "tests/trials/chain_state.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <set>

#include "core/show_message.h"
#include "employee/employee_information.h"
#include "employee/employee_lines.h"
#include "payroll/maintenance_frame.h"
#include "platform/system.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "setup/work_orders.h"
#include "tests/support/services_fixture.h"
#include "tests/support/shell_process.h"

namespace chain_trial {
namespace {

// The record area must already hold the record: this reads what the last read of that file left
// there, so a later read of another record changes the answer.
int32_t get_long(int16_t field, int16_t handle) {
  int32_t value = 0;
  field_get(PART_DATA, field, &value, handle);
  return value;
}

// Trailing blanks are cut. A field of blanks only gives npos + 1 = 0 and so an empty string, which
// is how part_set tells an unset code.
std::string get_text(int16_t field, int16_t handle) {
  char text[32] = {};
  field_get(PART_DATA, field, text, handle);
  std::string out(text);
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

// The codes a part of a line's key holds when it is set: a cost center, a workers'
// compensation code and a union of the demo company.
constexpr const char* kWorkOrder = "ADMIN";
constexpr const char* kWcCode = "8810";
constexpr uint8_t kUnion = 1;

// A code part's text (a work order, a workers' compensation code) and its field.
std::string& code_of(LineValues& v, KeyPart part) {
  // Only for the two code parts: a union number would fall through to the compensation code, so
  // callers test for it first.
  return part == KeyPart::work_order ? v.work_order : v.wc_code;
}
int16_t code_field(KeyPart part) { return part == KeyPart::work_order ? LN_WORK_ORDER : LN_WC_CODE; }

bool part_set(LineValues& v, KeyPart part) {
  return part == KeyPart::union_number ? v.union_number != 0 : !code_of(v, part).empty();
}

// Packs a whole key into one number: the item is number / 4, bit 2 says that the first part of the
// case is set, bit 1 the second. 23 gives item 5 with both parts, 20 item 5 with neither, 25 item
// 6 with the second only. Changing 20 to 23 thus keeps the item and alters only the parts after
// it.
LineValues values_of(const ChainCase& c, int number) {
  LineValues v;
  v.item = static_cast<int16_t>(number / 4);
  for (int p = 0; p < 2; ++p) {
    if ((number & (2 >> p)) == 0) continue;
    if (c.parts[p] == KeyPart::union_number) v.union_number = kUnion;
    else code_of(v, c.parts[p]) = c.parts[p] == KeyPart::work_order ? kWorkOrder : kWcCode;
  }
  return v;
}

// The number of the line in area 2 of the line file.
int number_of(const ChainCase& c, int16_t lines) {
  // The inverse of values_of: item 5 with both parts set gives 5 * 4 + 2 + 1 = 23. Only whether a
  // part is set counts, not which code it holds.
  LineValues v;
  field_get(PART_DATA, c.item_field, &v.item, lines);
  int number = v.item * 4;
  for (int p = 0; p < 2; ++p) {
    if (c.parts[p] == KeyPart::union_number) field_get(PART_DATA, LN_UNION, &v.union_number, lines);
    else code_of(v, c.parts[p]) = get_text(code_field(c.parts[p]), lines);
    if (part_set(v, c.parts[p])) number |= 2 >> p;
  }
  return number;
}

// Puts the item and both parts of the key into area 2 of the line file, a part not set blank.
void store_values(const ChainCase& c, LineValues v, int16_t lines) {
  // Unset parts are written as well, since a changed line still carries its old ones: moving 30
  // (item 7, first part set) to 5 (item 1, second part set) must blank the first part.
  field_put(PART_DATA, c.item_field, &v.item, lines);
  for (KeyPart part : c.parts) {
    if (part == KeyPart::union_number) field_put(PART_DATA, LN_UNION, &v.union_number, lines);
    else field_put(PART_DATA, code_field(part), code_of(v, part).c_str(), lines);
  }
}

// The values change_line stores.
const ChainCase* stored_case = nullptr;
// change_line takes a function without arguments, so the values, the case and the file handle
// reach it through these variables. move_line_to sets all three before the call.
LineValues stored_values;
int16_t stored_file = -1;
void store_stored() { store_values(*stored_case, stored_values, stored_file); }

void work_order_pay_key(const LineValues& v, uint8_t* key) {
  pay_line_key(v.item, v.wc_code.c_str(), v.union_number, key);
}
void employee_pay_key(const LineValues& v, uint8_t* key) {
  employee_line_key(v.item, v.work_order.c_str(), v.wc_code.c_str(), v.union_number, key);
}
// Deduction lines have no compensation code part, hence the null pointer in its place.
void employee_deduction_key(const LineValues& v, uint8_t* key) {
  employee_line_key(v.item, v.work_order.c_str(), nullptr, v.union_number, key);
}

void new_work_order(int16_t owners, const std::string& code) {
  field_put(PART_DATA, CC_CODE, code.c_str(), owners);
  field_put(PART_DATA, CC_DESCRIPTION, "line chain trial", owners);
  field_put(PART_DATA, CC_KIND, "W", owners);
}
// The code goes into the name too, so owners with different codes also differ in name.
void new_employee(int16_t owners, const std::string& code) {
  field_put(PART_DATA, EM_NUMBER, code.c_str(), owners);
  field_put(PART_DATA, EM_NAME, ("Chain Trial, " + code).c_str(), owners);
}

}  // namespace

// The order of the two parts matters: the first is worth 2 and the second 1 in a line's number,
// and find_chains expects numbers and keys to ascend together. Each index list ends with 0, where
// Files::open stops.
const ChainCase kChainCases[3] = {
    {"WorkOrderPayLines", work_order_rules, 0, {FILE_COST_CENTER_INDEX, 0}, LN_PAY_TYPE,
     {KeyPart::wc_code, KeyPart::union_number}, work_order_pay_key, new_work_order},
    {"EmployeePayLines", employee_rules, 0,
     {FILE_EMPLOYEE_NUMBER_INDEX, FILE_EMPLOYEE_NAME_INDEX, FILE_EMPLOYEE_THIRD_INDEX, 0}, LN_PAY_TYPE,
     {KeyPart::work_order, KeyPart::wc_code}, employee_pay_key, new_employee},
    {"EmployeeDeductionLines", employee_rules, 1,
     {FILE_EMPLOYEE_NUMBER_INDEX, FILE_EMPLOYEE_NAME_INDEX, FILE_EMPLOYEE_THIRD_INDEX, 0}, LN_DEDUCTION_TYPE,
     {KeyPart::work_order, KeyPart::union_number}, employee_deduction_key, new_employee},
};

// Lists the owner file, its indexes and the line file, each with the place for its handle; the
// entry with a null handle pointer ends the list.
int16_t Files::open() {
  int n = 0;
  list_[n++] = {kase->owner_file(), 0, 0, &owners};
  for (int i = 0; kase->indexes[i] != 0; ++i) list_[n++] = {kase->indexes[i], 0, 0, &indexes[i]};
  list_[n++] = {kase->lines().file, 0, 0, &lines};
  list_[n] = {0, 0, 0, nullptr};
  return open_file_list("QPAY", company, list_);
}

// Without a handle pointer in the first entry there is no list to close, so a fixture may call
// this before any open.
void Files::close() {
  if (list_[0].handle != nullptr) close_file_list(list_);
}

bool install_demo(const std::string& root) {
  shell_test::ProcessRun run;
  run.argv = {shell_test::bin("qpay-admin"), "init", root, "--demo"};
  run.timeout_ms = 120000;
  return shell_test::run_process(run).status == 0;
}

// Call this before Files::open: it drops the record state and the open file table of the
// installation used before, then points the environment at the new one, replacing values already
// set.
void use_installation(const std::string& root) {
  services_test::reset_records_state();
  clear_open_file_table();
  setenv("AUSER", (root + "user/").c_str(), 1);
  setenv("AFILES", (root + "files/").c_str(), 1);
  setenv("APROGS", shell_test::bin("").c_str(), 1);
  message_hold = 1;
}

// Gives the new owner's record number, or 0 when the adding fails. The area is cleared first so
// that nothing of a record read earlier gets into the new one.
int32_t add_owner(Files& f, const std::string& code) {
  clear_record_part(PART_DATA, f.owners);
  f.kase->new_owner(f.owners, code);
  if (f.kase->rules().new_record != nullptr) f.kase->rules().new_record(f.owners);
  int32_t record = 0;
  return record_op(PART_DATA, &record, f.owners, 'A') == 0 ? record : 0;
}

// Waits as long as another station holds the owner, then locks it. The record is read only after
// that, so the chain starts from the owner as it stands under the lock. The caller unlocks it.
LineChain take(Files& f, int32_t owner) {
  while (lock_record(owner, f.owners) == MSG_HELD_ELSEWHERE) platform::sleep_micros(100);
  int32_t record = owner;
  record_op(PART_DATA, &record, f.owners, 'G');
  return line_chain(f.lines, f.kase->lines().chain, f.owners, owner, static_cast<uint8_t>(f.kase->owner_file()));
}

// Gives the line's record number, 0 when no line of the chain has that number, and -1 when the
// walk itself fails; callers therefore test for more than 0.
int32_t line_of(Files& f, const LineChain& chain, int number) {
  std::vector<int32_t> lines;
  if (chain_lines(chain, &lines) != 0) return -1;
  for (int32_t line : lines)
    if (read_chain_line(chain, line) == 0 && number_of(*f.kase, f.lines) == number) return line;
  return 0;
}

int16_t add_line(Files& f, LineChain& chain, int number) {
  const LineValues values = values_of(*f.kase, number);
  uint8_t key[kMaxLineKeyLength];
  f.kase->key(values, key);
  // The place is sought before the area is cleared and filled, so lines read during the search
  // cannot spoil the new one. A failure returns before anything is stored.
  const int16_t result = find_insertion_point(chain, f.kase->lines().order, key, 0);
  if (result != 0) return result;
  clear_record_part(PART_DATA, f.lines);
  const auto kind = static_cast<uint8_t>(f.kase->owner_file());
  // Owner kind and owner number tie the line to its owner apart from the links; find_chains relies
  // on them to find lines that no chain reaches.
  field_put(PART_DATA, chain.fields.owner_kind, &kind, f.lines);
  field_put(PART_DATA, LN_OWNER, &chain.owner, f.lines);
  store_values(*f.kase, values, f.lines);
  return link_line(chain);
}

int16_t move_line_to(Files& f, LineChain& chain, int32_t line, int number) {
  stored_values = values_of(*f.kase, number);
  uint8_t key[kMaxLineKeyLength];
  f.kase->key(stored_values, key);
  // Unlike add_line, this passes the line being moved, which is already on the chain.
  const int16_t result = find_insertion_point(chain, f.kase->lines().order, key, line);
  if (result != 0) return result;
  chain.line = line;
  stored_case = f.kase;
  stored_file = f.lines;
  return change_line(chain, store_stored);
}

int16_t delete_line(LineChain& chain, int32_t line) {
  chain.line = line;
  return unlink_line(chain);
}

// Reads the chains without locking or settling, so it shows what a failed or killed change left.
// Each owner is walked forwards and backwards, then the whole line file is searched for lines the
// forward walks missed.
std::map<int32_t, Found> find_chains(Files& f, const std::vector<int32_t>& owners) {
  std::map<int32_t, Found> out;
  std::map<int32_t, std::set<int32_t>> walked;
  const int32_t capacity = read_capacity(f.lines);
  const ChainFields& fields = f.kase->lines().chain;
  const LineOrder& order = f.kase->lines().order;
  // Reads the line; whether it is a live line of an owner of the case (of `owner` unless 0).
  auto read_line = [&](int32_t line, int32_t owner) {
    // Range and live slot are checked before the read, so a wild link ends a walk instead of being
    // followed.
    int32_t n = line;
    uint8_t kind = 0;
    if (n < 1 || n > capacity || record_is_live(n, f.lines) != REC_SLOT_IN_USE ||
        record_op(PART_DATA, &n, f.lines, 'G') != 0)
      return false;
    field_get(PART_DATA, fields.owner_kind, &kind, f.lines);
    return kind == f.kase->owner_file() && (owner == 0 || get_long(LN_OWNER, f.lines) == owner);
  };
  for (int32_t owner : owners) {
    Found& found = out[owner];
    int32_t record = owner;
    if (record_op(PART_DATA, &record, f.owners, 'G') != 0) {
      ++found.broken;
      continue;
    }
    const int32_t first = get_long(fields.first, f.owners), last = get_long(fields.last, f.owners);
    std::vector<int32_t> forwards, backwards;
    std::array<uint8_t, kMaxLineKeyLength> key{}, key_before{};
    // The step to the next line reads LN_NEXT from the area, so nothing in the body may read
    // another line record. A line met twice counts as broken and ends the walk, which keeps a ring
    // from running forever.
    for (int32_t line = first, before = 0; line != 0; line = get_long(LN_NEXT, f.lines)) {
      if (!read_line(line, owner) || walked[owner].count(line)) {
        ++found.broken;
        break;
      }
      // The first line must name 0 as its previous one, each later line the one just walked.
      if (get_long(LN_PREVIOUS, f.lines) != before) ++found.previous;
      // Numbers and keys (as the owner's program reads them off the line) both ascend.
      const int number = number_of(*f.kase, f.lines);
      order.key_of(f.lines, key.data());
      if (!found.numbers.empty() &&
          (number <= found.numbers.back() || std::memcmp(key.data(), key_before.data(), order.length) <= 0))
        ++found.broken;
      found.numbers.push_back(number);
      key_before = key;
      forwards.push_back(line);
      walked[owner].insert(line);
      before = line;
    }
    // A mark in the last field stands for a change not yet settled and is counted apart from a
    // last field that names the wrong line. An empty chain must have 0 there.
    if (is_chain_mark(last)) ++found.marked;
    else if (last != (forwards.empty() ? 0 : forwards.back())) ++found.last;
    // Stops at one line more than the forward walk found: enough to show a difference, and a bound
    // should the previous links form a ring.
    for (int32_t line = last; line > 0 && backwards.size() <= forwards.size() && read_line(line, owner);
         line = get_long(LN_PREVIOUS, f.lines))
      backwards.push_back(line);
    std::reverse(backwards.begin(), backwards.end());
    found.back_agrees = backwards == forwards;
  }
  // This needs all the forward walks finished. Lines of owners not asked for are passed over; if
  // an owner's record could not be read, its live lines all count as unreached.
  for (int32_t n = 1; n <= capacity; ++n) {
    if (!read_line(n, 0)) continue;
    const int32_t owner = get_long(LN_OWNER, f.lines);
    if (out.count(owner) && !walked[owner].count(n)) ++out[owner].unreached;
  }
  return out;
}

}  // namespace chain_trial
