// `qpay-admin import FILE --company NN IN.csv [--dry-run]`: the rows of a CSV file, checked
// by the rules of the file's program, written all or nothing while clerks work.
//
// The order of an import, and why:
//  (1) Every row is read and checked, and planned as an add, a change or a record on file
//      already (which is left alone, so that running a file again after a crash finishes it).
//      Any refusal ends the import here: nothing was locked, nothing written.
//  (2) Every record to be changed, and the slot of every number to be added, is locked as
//      the programs lock it, in as few region locks as cover them (blocks of consecutive
//      records); a keyed file's adds take the header lock that serialises them and keep it to
//      the end. A record a station holds refuses its row with message 6.
//  (3) Under the locks each record is read again: one a station changed since (1), a number
//      or code another station added since, or a file that filled up, refuses its row.
//  (4) A refusal in (2) or (3) releases every lock and writes nothing. Otherwise each record
//      is built again from its row as in (1) and written through the record operations (the
//      numbered add at its number, the keyed add, the write), which keep the header and the
//      indexes; then the locks are released.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "core/app_state.h"
#include "core/format.h"
#include "payroll/control_values.h"
#include "payroll/keyed_file.h"
#include "payroll/line_chain.h"
#include "payroll/maintenance_frame.h"
#include "payroll/record_rules.h"
#include "payroll/setup_records.h"
#include "platform/system.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "records/message.h"
#include "records/record_file.h"
#include "records/region_lock.h"
#include "screen/screen_format.h"
#include "tools/csv_company.h"
#include "tools/import_rows.h"

namespace {

const char* const kUsage =
    "usage: qpay-admin import FILE --company NN IN.csv [--dry-run] [--dir DIR] [--data DIR]\n"
    "  Checks every row of IN.csv by the rules of the file's program and, when none is refused,\n"
    "  adds and changes the records it names (rows already on file are left alone); a refused\n"
    "  row is named with its line, column and message, and then nothing is written. With\n"
    "  --dry-run nothing is written either way. The CSV form is that of qpay-admin export.\n";

// Region locks the import may hold at once, besides the headers and index locks the record
// operations take for a moment.
constexpr int kLockBudget = kLockTableSize - 16;
constexpr int16_t kLongestLock = 32767;
constexpr int64_t kHeaderWaitMs = 10000;

std::string message_text(int16_t number, const std::string& name) {
  uint8_t record[kMessageRecordLength] = {};
  int16_t handle = -1;
  read_message(number, record, &handle);
  if (handle >= 0) fs_close(handle);
  std::string text = MessageText(record).text;
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

std::string report_line(const ImportPlan& plan, const Refusal& r, const char* kind) {
  std::ostringstream out;
  out << plan.name << ":";
  if (r.line > 0) out << r.line << ":";
  out << " " << kind;
  if (r.column > 0) {
    const int column = plan.columns[static_cast<size_t>(r.column - 1)];
    out << "column " << r.column;
    if (column >= 0) out << " (" << plan.company.form.columns[static_cast<size_t>(column)].heading << ")";
    out << ": ";
  }
  if (r.message != 0)
    out << message_text(r.message, data_file_name(plan.company.handle(r.file != 0 ? r.file : plan.company.file)))
        << " (message " << r.message << ")";
  if (!r.detail.empty()) out << (r.message != 0 ? "; " : "") << r.detail;
  return out.str();
}

void report(const ImportPlan& plan) {
  std::vector<Refusal> all = plan.refusals;
  std::stable_sort(all.begin(), all.end(), [](const Refusal& a, const Refusal& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  for (const Refusal& w : plan.warnings) std::cerr << report_line(plan, w, "warning: ") << "\n";
  for (const Refusal& r : all) std::cerr << report_line(plan, r, "") << "\n";
}

// The blocks of the file's records that (2) locks.
struct ImportLocks {
  int16_t handle = -1;
  int16_t length = 0;                           // the record length
  std::vector<std::pair<int32_t, int32_t>> blocks;   // first record, records

  // Aligned blocks of at most kLongestLock bytes covering the records, each a region of
  // file service 6 ([n x length, + length) with n the block's number at its own length).
  void cover(std::vector<int32_t> records) {
    std::sort(records.begin(), records.end());
    int32_t most = 1;
    while (2 * most * length <= kLongestLock) most *= 2;
    for (size_t i = 0; i < records.size();) {
      size_t j = i;
      while (j + 1 < records.size() && records[j + 1] == records[j] + 1) ++j;
      for (int32_t a = records[i]; a <= records[j];) {
        int32_t k = most;
        while (k > 1 && (a % k != 0 || a + k - 1 > records[j])) k /= 2;
        blocks.emplace_back(a, k);
        a += k;
      }
      i = j + 1;
    }
  }
  int16_t lock(const std::pair<int32_t, int32_t>& b) const {
    return fs_lock(b.first / b.second, static_cast<int16_t>(b.second * length), handle);
  }
};


// A record that is locked: one to change (itself or its lines), or a number to add.
bool locked(const CsvCompany& c, const PlannedRecord& r) {
  return r.changes() && (r.action != Planned::ADD || c.form.numbered);
}

const PlannedRecord* planned_of(const ImportPlan& plan, int32_t record) {
  for (const PlannedRecord& r : plan.records)
    if (locked(plan.company, r) && r.record == record) return &r;
  return nullptr;
}

// (2): the blocks, and the serial header. Gives false when a lock cannot be had (the rows
// refused, or the import when the locks would be too many).
bool take_locks(ImportPlan& plan, ImportLocks& locks) {
  CsvCompany& c = plan.company;
  locks.handle = c.handle(c.file);
  locks.length = static_cast<int16_t>(open_file(locks.handle)->record_length);
  std::vector<int32_t> held;
  bool adds = false;
  for (const PlannedRecord& r : plan.records) {
    if (locked(c, r)) held.push_back(r.record);
    adds = adds || (r.action == Planned::ADD && !c.form.numbered);
  }
  locks.cover(held);
  if (static_cast<int>(locks.blocks.size()) > kLockBudget) {
    plan.refusals.push_back({0, 0, 0, "the records to change lie in more than " + std::to_string(kLockBudget) +
                                          " places of the file, more than one import can hold locked: import it in parts"});
    return false;
  }
  for (const auto& block : locks.blocks) {
    if (locks.lock(block) == 0) continue;
    // Which records of the block a station holds: each is tried alone.
    bool named = false;
    for (int32_t n = block.first; n < block.first + block.second; ++n) {
      const int16_t result = lock_record(n, locks.handle);
      if (result == 0) unlock_record(n, locks.handle);
      if (result == 0) continue;
      plan.refuse_result(planned_of(plan, n)->row, result);
      named = true;
    }
    // A station that let go meanwhile: the block once more.
    if (!named && locks.lock(block) != 0)
      plan.refuse_result(planned_of(plan, block.first)->row, FS_LOCKED);
  }
  if (!plan.refusals.empty()) return false;
  if (!adds) return true;
  // The header lock of an add: stations hold it only for one add.
  const int16_t serial = c.handle(c.rules->serial_file);
  const int64_t until = platform::monotonic_ms() + kHeaderWaitMs;
  int16_t result;
  while ((result = lock_record(0, serial)) == FS_LOCKED && platform::monotonic_ms() < until) retry_pause();
  if (result != 0) {
    plan.refusals.push_back({0, 0, result, "the header of " + std::string(data_file_name(serial)) + ", which adds take"});
    return false;
  }
  return true;
}

// (3): each record, and its chains, as (1) found them.
bool still_as_planned(ImportPlan& plan, KeyedFile& keyed) {
  CsvCompany& c = plan.company;
  const int16_t handle = c.handle(c.file);
  std::vector<uint8_t> key(static_cast<size_t>(std::max<int16_t>(keyed.key_buffer, 1)), 0);
  int adds = 0;
  for (const PlannedRecord& r : plan.records) {
    if (r.action != Planned::ADD && r.changes()) {
      int32_t number = r.record;
      std::string chains;
      int16_t result = record_op(PART_DATA, &number, handle, 'g');
      if (result == 0 && !r.chain_lines.empty()) result = read_chains(plan, r, r.record, &chains);
      if (result != 0) plan.refuse_result(r.row, result);
      else if (record_bytes(handle) != r.on_file || chains != r.chains)
        plan.refuse(r.row, kWholeRow, MSG_HELD_ELSEWHERE, "a station changed the record since it was read: import again");
    } else if (r.action == Planned::ADD && c.form.numbered) {
      const int16_t live = record_is_live(r.record, handle);
      if (live != 0)
        plan.refuse(r.row, kWholeRow, live == REC_SLOT_IN_USE ? int16_t{MSG_ALREADY_ON_FILE} : live, "added at another station meanwhile");
    } else if (r.action == Planned::ADD) {
      ++adds;
      const int32_t found = find_exact(keyed, r.code.c_str(), key.data());
      if (found > 0) plan.refuse(r.row, kWholeRow, MSG_CODE_ON_FILE, "added at another station meanwhile");
      else if (found != IDX_NOT_FOUND) plan.refuse_result(r.row, static_cast<int16_t>(-found));
    }
  }
  if (adds > 0 && read_record_waiting(PART_HEADER, 0, handle) == 0) {
    int32_t in_use = 0, capacity = 0;
    field_get(PART_HEADER, 2, &in_use, handle);
    field_get(PART_HEADER, FIELD_CAPACITY, &capacity, handle);
    if (in_use + adds > capacity)
      plan.refusals.push_back({0, 0, 31, "the file has room for " + std::to_string(capacity - in_use) + " more records"});
  }
  return plan.refusals.empty();
}

// The line change_line stores: its row's cells put on the line as read.
ImportPlan* storing_plan = nullptr;
const PlannedLine* storing_line = nullptr;
void store_line() { build_planned_line(*storing_plan, *storing_line); }

std::string key_of(const PlannedLine& l, int16_t handle) {
  uint8_t key[kMaxLineKeyLength] = {};
  l.rules->order.key_of(handle, key);
  return std::string(reinterpret_cast<const char*>(key), static_cast<size_t>(kMaxLineKeyLength));
}

// The lines of record `owner` its rows add or change, each put at its place in its chain.
int16_t write_lines(ImportPlan& plan, const PlannedRecord& r, int32_t owner, size_t* failed) {
  CsvCompany& c = plan.company;
  for (const PlannedLine& l : r.chain_lines) {
    if (l.action == Planned::ON_FILE) continue;
    *failed = l.row;
    const int16_t lines = c.handle(l.rules->file);
    LineChain chain = line_chain(lines, l.rules->chain, c.handle(c.file), owner, static_cast<uint8_t>(c.file));
    int16_t result = 0;
    if (l.action == Planned::ADD) {
      build_planned_line(plan, l);
      const std::string key = key_of(l, lines);
      result = find_insertion_point(chain, l.rules->order, reinterpret_cast<const uint8_t*>(key.data()), 0);
      if (result == 0) {
        // The search looked at the neighbours in the line's area: the line is put again.
        build_planned_line(plan, l);
        const auto kind = static_cast<uint8_t>(c.file);
        field_put(PART_DATA, l.rules->chain.owner_kind, &kind, lines);
        field_put(PART_DATA, LN_OWNER, &owner, lines);
        result = link_line(chain);
      }
    } else {
      int32_t line = l.record;
      result = record_op(PART_DATA, &line, lines, 'g');
      if (result == 0) {
        build_planned_line(plan, l);
        const std::string key = key_of(l, lines);
        result = find_insertion_point(chain, l.rules->order, reinterpret_cast<const uint8_t*>(key.data()), l.record);
      }
      if (result == 0) {
        chain.line = l.record;
        storing_plan = &plan;
        storing_line = &l;
        result = change_line(chain, store_line);
      }
    }
    if (result == LINE_DUPLICATE) result = l.rules->duplicate_message;
    if (result != 0) return result;
  }
  return 0;
}

// (4): every planned record and line written. Gives 0, or the failure with *failed its row.
int16_t write_records(ImportPlan& plan, KeyedFile& keyed, size_t* failed) {
  CsvCompany& c = plan.company;
  const int16_t handle = c.handle(c.file);
  for (const PlannedRecord& r : plan.records) {
    if (!r.changes()) continue;
    *failed = r.row;
    int16_t result = build_planned(plan, r);
    int32_t record = r.record;
    if (result == 0) {
      if (r.action == Planned::CHANGE) result = record_op(PART_DATA, &record, handle, 'P');
      else if (r.action == Planned::ADD && c.form.numbered) result = add_record_at(PART_DATA, record, handle);
      else if (r.action == Planned::ADD) result = add_keyed_record_serialised(keyed, &record);
    }
    if (result != 0 || r.chain_lines.empty()) {
      if (result != 0) return result;
      continue;
    }
    // A record just added is held while its lines go in, as the records changed are.
    const bool added = r.action == Planned::ADD && !c.form.numbered;
    if (added && (result = lock_record(record, handle)) != 0) return result;
    result = write_lines(plan, r, record, failed);
    if (added) unlock_record(record, handle);
    if (result != 0) return result;
  }
  return 0;
}

std::string counts(const ImportPlan& plan, bool dry_run) {
  int done[3] = {}, lines[3] = {};
  size_t line_count = 0;
  for (const PlannedRecord& r : plan.records) {
    ++done[static_cast<int>(r.action)];
    for (const PlannedLine& l : r.chain_lines) ++lines[static_cast<int>(l.action)];
    line_count += r.chain_lines.size();
  }
  const auto figures = [&](const int* n) {
    std::ostringstream out;
    out << n[static_cast<int>(Planned::ADD)] << (dry_run ? " to add, " : " added, ") << n[static_cast<int>(Planned::CHANGE)]
        << (dry_run ? " to change, " : " changed, ") << n[static_cast<int>(Planned::ON_FILE)] << " on file already";
    return out.str();
  };
  std::ostringstream out;
  out << plan.name << ": " << plan.records.size() << " record" << (plan.records.size() == 1 ? "" : "s") << ": "
      << figures(done);
  if (line_count > 0) out << "; " << line_count << " line" << (line_count == 1 ? "" : "s") << ": " << figures(lines);
  if (dry_run) out << " (dry run: nothing written)";
  return out.str();
}

bool read_rows(const std::string& path, ImportPlan& plan) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "qpay-admin: cannot read " << path << "\n";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string problem;
  int line = 0;
  if (!read_csv(text.str(), plan.rows, problem, &line)) {
    std::cerr << path << ":" << line << ": " << problem << "\n";
    return false;
  }
  return true;
}

}  // namespace

int command_import(Args args) {
  if (asked_for_help(args, kUsage)) return 0;
  std::string dir, data, company;
  take_option(args, "--dir", &dir);
  take_option(args, "--data", &data);
  take_option(args, "--company", &company);
  const bool dry_run = take_option(args, "--dry-run", nullptr);
  if (args.size() != 2 || company.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  CsvCompany c;
  if (!open_csv_company(dir, data, company, args[0], c)) return 1;
  if (c.rules == nullptr) {
    std::cerr << "qpay-admin: file " << c.form.file->name << " cannot be imported yet: its program's rules are not "
              << "there to check its records\n";
    return 1;
  }
  if (!prepare_rules(c)) return 1;
  ImportPlan plan(c);
  plan.name = args[1];
  if (!read_rows(args[1], plan)) return 1;
  if (read_header(plan)) plan_records(plan);
  KeyedFile keyed{};
  if (!c.form.numbered)
    keyed = keyed_file(c.handle(c.file), c.handle(c.form.key_index), c.handle(c.rules->serial_file),
                       static_cast<int16_t>(c.form.key_field), nullptr, nullptr, nullptr);
  ImportLocks locks;
  if (!plan.refusals.empty() || !take_locks(plan, locks) || !still_as_planned(plan, keyed)) {
    release_all_locks();
    report(plan);
    std::cerr << plan.name << ": " << plan.refusals.size() << " refused; nothing was written\n";
    return 1;
  }
  report(plan);
  size_t failed = 0;
  const int16_t result = dry_run ? 0 : write_records(plan, keyed, &failed);
  release_all_locks();
  if (result != 0) {
    std::cerr << plan.name << ":" << plan.rows[failed].line << ": the record cannot be written: " << result_text(result)
              << "; the rows before it are written, and the same file imported again adds the rest\n";
    return 1;
  }
  std::cout << counts(plan, dry_run) << "\n";
  return 0;
}
