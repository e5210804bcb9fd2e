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
    out << message_text(r.message, data_file_name(plan.company.handle(plan.company.file))) << " (message " << r.message << ")";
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


const PlannedRecord* planned_of(const ImportPlan& plan, int32_t record) {
  for (const PlannedRecord& r : plan.records)
    if (r.action != PlannedRecord::ON_FILE && r.record == record) return &r;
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
    if (r.action == PlannedRecord::CHANGE || (r.action == PlannedRecord::ADD && c.form.numbered)) held.push_back(r.record);
    adds = adds || (r.action == PlannedRecord::ADD && !c.form.numbered);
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

// (3): each record as (1) found it.
bool still_as_planned(ImportPlan& plan, KeyedFile& keyed) {
  CsvCompany& c = plan.company;
  const int16_t handle = c.handle(c.file);
  std::vector<uint8_t> key(static_cast<size_t>(std::max<int16_t>(keyed.key_buffer, 1)), 0);
  int adds = 0;
  for (const PlannedRecord& r : plan.records) {
    if (r.action == PlannedRecord::CHANGE) {
      int32_t number = r.record;
      const int16_t result = record_op(PART_DATA, &number, handle, 'g');
      if (result != 0) plan.refuse_result(r.row, result);
      else if (record_bytes(handle) != r.on_file)
        plan.refuse(r.row, kWholeRow, MSG_HELD_ELSEWHERE, "a station changed the record since it was read: import again");
    } else if (r.action == PlannedRecord::ADD && c.form.numbered) {
      const int16_t live = record_is_live(r.record, handle);
      if (live != 0)
        plan.refuse(r.row, kWholeRow, live == REC_SLOT_IN_USE ? int16_t{MSG_ALREADY_ON_FILE} : live, "added at another station meanwhile");
    } else if (r.action == PlannedRecord::ADD) {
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

// (4): every planned record written. Gives 0, or the failure with *failed its row.
int16_t write_records(ImportPlan& plan, KeyedFile& keyed, size_t* failed) {
  CsvCompany& c = plan.company;
  const int16_t handle = c.handle(c.file);
  for (const PlannedRecord& r : plan.records) {
    if (r.action == PlannedRecord::ON_FILE) continue;
    *failed = r.row;
    int16_t result = build_planned(plan, r);
    int32_t record = r.record;
    if (result == 0) {
      if (r.action == PlannedRecord::CHANGE) result = record_op(PART_DATA, &record, handle, 'P');
      else if (c.form.numbered) result = add_record_at(PART_DATA, record, handle);
      else result = add_keyed_record_serialised(keyed, &record);
    }
    if (result != 0) return result;
  }
  return 0;
}

std::string counts(const ImportPlan& plan, bool dry_run) {
  int added = 0, changed = 0, on_file = 0;
  for (const PlannedRecord& r : plan.records)
    (r.action == PlannedRecord::ADD ? added : r.action == PlannedRecord::CHANGE ? changed : on_file) += 1;
  std::ostringstream out;
  out << plan.name << ": " << plan.records.size() << " record" << (plan.records.size() == 1 ? "" : "s") << ": " << added
      << (dry_run ? " to add, " : " added, ") << changed << (dry_run ? " to change, " : " changed, ") << on_file
      << " on file already" << (dry_run ? " (dry run: nothing written)" : "");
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

// The program's start for its rules: its screen formats, their decimals, their limits.
bool prepare_rules(CsvCompany& c) {
  app.program_number = static_cast<uint8_t>(c.rules->program);
  const int16_t result = load_screen_formats();
  if (result != 0) {
    std::cerr << "qpay-admin: the screen formats of program " << c.rules->program << " cannot be loaded: "
              << result_text(result) << "\n";
    return false;
  }
  if (!open_rule_files(c)) return false;
  set_decimal_places(payroll_control().decimals_table + 1);
  if (c.rules->set_limits != nullptr)
    c.rules->set_limits([](int16_t file) { return find_open_file(app.application_code, app.company_number, file); });
  return true;
}

}  // namespace

int command_import(Args args) {
  if (take_option(args, "--help", nullptr)) {
    std::cout << kUsage;
    return 0;
  }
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
