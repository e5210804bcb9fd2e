// The trials' work orders, their changes and the chains as the next user finds them.
#include "tests/trials/chain_state.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/show_message.h"
#include "payroll/maintenance_frame.h"
#include "platform/system.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "tests/support/services_fixture.h"
#include "tests/support/shell_process.h"

namespace chain_trial {
namespace {

int32_t get_long(int16_t field, int16_t handle) {
  int32_t value = 0;
  field_get(PART_DATA, field, &value, handle);
  return value;
}

int item_of(int16_t lines) {
  int16_t item = 0;
  field_get(PART_DATA, LN_PAY_TYPE, &item, lines);
  return item;
}

// The pay type change_line stores.
int16_t stored_item = 0, stored_file = -1;
void store_item() { field_put(PART_DATA, LN_PAY_TYPE, &stored_item, stored_file); }

}  // namespace

bool install_demo(const std::string& root) {
  shell_test::ProcessRun run;
  run.argv = {shell_test::bin("qpay-admin"), "init", root, "--demo"};
  run.timeout_ms = 120000;
  return shell_test::run_process(run).status == 0;
}

void use_installation(const std::string& root) {
  services_test::reset_records_state();
  clear_open_file_table();
  setenv("AUSER", (root + "user/").c_str(), 1);
  setenv("AFILES", (root + "files/").c_str(), 1);
  setenv("APROGS", shell_test::bin("").c_str(), 1);
  message_hold = 1;
}

int32_t add_work_order(Files& f, const std::string& code) {
  clear_record_part(PART_DATA, f.owners);
  field_put(PART_DATA, CC_CODE, code.c_str(), f.owners);
  field_put(PART_DATA, CC_DESCRIPTION, "line chain trial", f.owners);
  field_put(PART_DATA, CC_KIND, "W", f.owners);
  int32_t record = 0;
  return record_op(PART_DATA, &record, f.owners, 'A') == 0 ? record : 0;
}

LineChain take(Files& f, int32_t owner) {
  while (lock_record(owner, f.owners) == MSG_HELD_ELSEWHERE) platform::sleep_micros(100);
  int32_t record = owner;
  record_op(PART_DATA, &record, f.owners, 'G');
  return line_chain(f.lines, kPayLineChain, f.owners, owner, FILE_COST_CENTERS);
}

int32_t line_of(Files& f, const LineChain& chain, int item) {
  std::vector<int32_t> lines;
  if (chain_lines(chain, &lines) != 0) return -1;
  for (int32_t line : lines)
    if (read_chain_line(chain, line) == 0 && item_of(f.lines) == item) return line;
  return 0;
}

int16_t add_line(Files& f, LineChain& chain, int item) {
  uint8_t key[kMaxLineKeyLength];
  pay_line_key(item, "", 0, key);
  const int16_t result = find_insertion_point(chain, kPayLineOrder, key, 0);
  if (result != 0) return result;
  clear_record_part(PART_DATA, f.lines);
  const uint8_t kind = FILE_COST_CENTERS;
  const auto value = static_cast<int16_t>(item);
  field_put(PART_DATA, LN_PAY_OWNER_KIND, &kind, f.lines);
  field_put(PART_DATA, LN_OWNER, &chain.owner, f.lines);
  field_put(PART_DATA, LN_PAY_TYPE, &value, f.lines);
  return link_line(chain);
}

int16_t move_line_to(Files& f, LineChain& chain, int32_t line, int item) {
  uint8_t key[kMaxLineKeyLength];
  pay_line_key(item, "", 0, key);
  const int16_t result = find_insertion_point(chain, kPayLineOrder, key, line);
  if (result != 0) return result;
  chain.line = line;
  stored_item = static_cast<int16_t>(item);
  stored_file = f.lines;
  return change_line(chain, store_item);
}

int16_t delete_line(LineChain& chain, int32_t line) {
  chain.line = line;
  return unlink_line(chain);
}

std::map<int32_t, Found> find_chains(Files& f, const std::vector<int32_t>& owners) {
  std::map<int32_t, Found> out;
  std::map<int32_t, std::set<int32_t>> walked;
  const int32_t capacity = read_capacity(f.lines);
  // Reads the line; whether it is a live line of a work order (of `owner` unless 0).
  auto read_line = [&](int32_t line, int32_t owner) {
    int32_t n = line;
    uint8_t kind = 0;
    if (n < 1 || n > capacity || record_is_live(n, f.lines) != REC_SLOT_IN_USE ||
        record_op(PART_DATA, &n, f.lines, 'G') != 0)
      return false;
    field_get(PART_DATA, LN_PAY_OWNER_KIND, &kind, f.lines);
    return kind == FILE_COST_CENTERS && (owner == 0 || get_long(LN_OWNER, f.lines) == owner);
  };
  for (int32_t owner : owners) {
    Found& found = out[owner];
    int32_t record = owner;
    if (record_op(PART_DATA, &record, f.owners, 'G') != 0) {
      ++found.broken;
      continue;
    }
    const int32_t first = get_long(CC_FIRST_PAY_LINE, f.owners), last = get_long(CC_LAST_PAY_LINE, f.owners);
    std::vector<int32_t> forwards, backwards;
    for (int32_t line = first, before = 0; line != 0; line = get_long(LN_NEXT, f.lines)) {
      if (!read_line(line, owner) || walked[owner].count(line)) {
        ++found.broken;
        break;
      }
      if (get_long(LN_PREVIOUS, f.lines) != before) ++found.previous;
      const int item = item_of(f.lines);
      if (!found.items.empty() && item <= found.items.back()) ++found.broken;
      found.items.push_back(item);
      forwards.push_back(line);
      walked[owner].insert(line);
      before = line;
    }
    if (is_chain_mark(last)) ++found.marked;
    else if (last != (forwards.empty() ? 0 : forwards.back())) ++found.last;
    for (int32_t line = last; line > 0 && backwards.size() <= forwards.size() && read_line(line, owner);
         line = get_long(LN_PREVIOUS, f.lines))
      backwards.push_back(line);
    std::reverse(backwards.begin(), backwards.end());
    found.back_agrees = backwards == forwards;
  }
  for (int32_t n = 1; n <= capacity; ++n) {
    if (!read_line(n, 0)) continue;
    const int32_t owner = get_long(LN_OWNER, f.lines);
    if (out.count(owner) && !walked[owner].count(n)) ++out[owner].unreached;
  }
  return out;
}

}  // namespace chain_trial
