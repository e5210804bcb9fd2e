// `qpay-admin check [--company NN]`: verifies a company's files against what they promise.
//
// What a sound company satisfies:
//  (1) Every data file's header agrees with its slots: in_use is the number of live slots,
//      last_used the highest live slot (0 when none), next_free lies in 1..capacity + 1 (not
//      the mark of an operation a station was stopped in, record_file.h), no add is noted
//      beside the file (records/adds_under_way.h), the header's capacity is field 3 and the
//      file provides every slot up to it.
//  (2) Every key index is a sound tree (records/index_check.h) holding each live record's
//      key exactly once and no other key.
//  (3) Every line chain runs from the owner's first field through the next links to its last
//      field; each line's previous link names the line before it (0 for the first), its
//      owner kind is the owner's file number and its owner the owner's record; the lines of
//      a chain are live, and every live line belongs to exactly one chain. A chain that
//      breaks off going forwards is walked back from its last field too, so that the lines
//      behind the break count as the chain's and the break is named from both ends. An
//      owner's last field that holds the mark of a change cut short is named instead of what
//      that change left (payroll/line_chain.h, invariant 6); its settling mends it.
//  (4) The lines of a work order or cost center stand in ascending order of their line key
//      (payroll/line_chain.h), an employee's in that of employee_line_key
//      (employee/employee_lines.h); no two alike.
// Each data file is read once, in large blocks, keeping of each slot only the bytes these
// rules look at; each index is walked once; so the check costs about one read of the files.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "employee/employee_lines.h"
#include "payroll/line_chain.h"
#include "payroll/setup_records.h"
#include "records/adds_under_way.h"
#include "records/byte_order.h"
#include "records/index_check.h"
#include "records/record_file.h"
#include "tools/admin.h"
#include "tools/company_files.h"
#include "tools/dictionary_file.h"
#include "tools/file_writer.h"

namespace {

const char* const kUsage =
    "usage: qpay-admin check [--company NN] [--dir DIR] [--data SOURCES]\n"
    "  Verifies every data file of each company (or of company NN) against its header, every\n"
    "  key index against its data file and tree rules, and every line chain. Lists what is\n"
    "  wrong and exits with status 1 when anything is.\n";

// The chains whose order the check knows: the lines of work orders and cost centers, by
// line_key, and an employee's, by employee_line_key. `fields` are the key's fields in the
// line, the item first.
struct KnownOrder {
  int line_file;
  int owner_file;
  std::vector<int> fields;
  int key_length;   // the bytes compared
};
const KnownOrder kOrders[] = {
    {FILE_PAY_LINES, FILE_COST_CENTERS, {LN_PAY_TYPE, LN_WC_CODE, LN_UNION}, kLineKeyLength},
    {FILE_DEDUCTION_LINES, FILE_COST_CENTERS, {LN_DEDUCTION_TYPE, LN_UNION}, kLineKeyLength},
    {FILE_PAY_LINES, FILE_EMPLOYEES, {LN_PAY_TYPE, LN_WORK_ORDER, LN_WC_CODE, LN_UNION},
     kEmployeeLineKeyLength},
    {FILE_DEDUCTION_LINES, FILE_EMPLOYEES, {LN_DEDUCTION_TYPE, LN_WORK_ORDER, LN_UNION},
     kEmployeeLineKeyLength},
};

const KnownOrder* order_of(int line_file, int owner_file) {
  for (const KnownOrder& o : kOrders)
    if (o.line_file == line_file && o.owner_file == owner_file) return &o;
  return nullptr;
}

// The bytes of a data file's slots that the check looks at: the first 16 (the free mark, and
// the header of slot 0) and the fields its indexes, chains and line links use, kept one
// range after another, slot n at n x width.
struct Slots {
  std::vector<std::pair<int, int>> ranges;   // [from, to) of the record, ascending, apart
  int width = 0;
  std::string bytes;
  int32_t slots = 0;                         // slots kept: bytes.size() / width
  std::map<int, int> offsets;                // kept fields' offsets in the kept bytes; -1 for a
                                             // field the record does not hold whole

  Slots(const FileDef& file, const std::vector<int>& fields) {
    std::map<int, int> at = data_field_offsets(file);
    std::vector<std::pair<int, int>> wanted = {{0, std::min(16, file.record_length)}};
    std::map<int, bool> held;
    for (int f : fields)
      for (const FieldDef& d : file.fields)
        if (d.part == 2 && d.number == f && at.count(f) && at[f] + d.width <= file.record_length) {
          wanted.emplace_back(at[f], at[f] + d.width);
          held[f] = true;
        }
    std::sort(wanted.begin(), wanted.end());
    for (const auto& w : wanted) {
      if (!ranges.empty() && w.first <= ranges.back().second) ranges.back().second = std::max(ranges.back().second, w.second);
      else ranges.push_back(w);
    }
    for (const auto& [from, to] : ranges) width += to - from;
    for (int f : fields) offsets[f] = held[f] ? kept(at[f]) : -1;
  }
  // Where byte `offset` of a record lies in its kept bytes.
  int kept(int offset) const {
    int base = 0;
    for (const auto& [from, to] : ranges) {
      if (offset >= from && offset < to) return base + offset - from;
      base += to - from;
    }
    return 0;
  }
  // Room for the kept bytes of a file of `file_bytes`, so they are not moved as they grow.
  void expect(uintmax_t file_bytes, int length) {
    if (length > 0) bytes.reserve(file_bytes / length * width);
  }
  void take(const char* records, int32_t count, int length) {
    const size_t end = bytes.size();
    bytes.resize(end + static_cast<size_t>(count) * width);
    char* out = bytes.data() + end;
    for (int32_t n = 0; n < count; ++n)
      for (const auto& [from, to] : ranges) {
        std::memcpy(out, records + static_cast<size_t>(n) * length + from, to - from);
        out += to - from;
      }
    slots += count;
  }
  int32_t count() const { return slots; }
  const char* at(int32_t n) const { return bytes.data() + static_cast<size_t>(n) * width; }
  bool free(int32_t n) const {
    return is_free_mark(reinterpret_cast<const uint8_t*>(at(n)), static_cast<int>(width));
  }
  bool live(int32_t n) const { return n > 0 && n < count() && !free(n); }
};

struct Checker {
  std::string application, company;
  const Dictionary& dict;            // the installation's compiled dictionary
  const Dictionary* source;          // the source dictionary (chains), may be null
  std::vector<std::string> problems;
  std::map<int, Slots> records;      // data files by number
  std::map<int, std::string> names;

  void problem(int file, const std::string& text) { problems.push_back(names[file] + ": " + text); }
  std::string base_name(int file) { return std::filesystem::path(names[file]).filename().string(); }

  // The fields of data file `file` the check reads: index keys, chain ends, line links.
  std::vector<int> fields_read(int file) const {
    std::vector<int> out;
    for (const IndexDef& x : dict.indexes)
      if (x.data_file == file) out.insert(out.end(), x.fields.begin(), x.fields.end());
    if (!source) return out;
    for (const ChainDef& c : source->chains)
      if (c.owner_file == file) out.insert(out.end(), {c.first_field, c.last_field});
    for (const LinesDef& l : source->lines)
      if (l.file == file) out.insert(out.end(), {l.kind_field, l.owner_field, l.next_field, l.previous_field});
    for (const KnownOrder& o : kOrders)
      if (o.line_file == file) out.insert(out.end(), o.fields.begin(), o.fields.end());
    return out;
  }
  int offset(int file, int field) { return records.at(file).offsets.at(field); }

  void check_data_file(const FileDef& f) {
    const Slots& all = records.at(f.number);
    if (all.count() == 0) {
      problem(f.number, "the file has no header record");
      return;
    }
    const char* h = all.at(0);
    int32_t next_free = get_be32(&h[HDR_NEXT_FREE]), in_use = get_be32(&h[HDR_IN_USE]),
            capacity = get_be32(&h[HDR_CAPACITY]), last_used = get_be32(&h[HDR_LAST_USED]);
    int32_t live_count = 0, highest = 0;
    for (int32_t n = 1; n < all.count(); ++n)
      if (!all.free(n)) {
        ++live_count;
        highest = n;
      }
    if (in_use != live_count)
      problem(f.number, "header in_use is " + std::to_string(in_use) + ", " + std::to_string(live_count) + " slots are live");
    if (last_used != highest)
      problem(f.number, "header last_used is " + std::to_string(last_used) + ", the highest live slot is " + std::to_string(highest));
    if (next_free < 0) {
      // The mark of an operation a station was stopped in: the counts are those before it.
      const int64_t mark = -int64_t{next_free};
      problem(f.number, std::string("an ") + (mark % 2 ? "operation on" : "add into") + " slot " +
                            std::to_string(mark / 2) + " was cut short (a station stopped in it); the next add, " +
                            "delete or change of the file settles it, or qpay-admin reindex of an index of the file");
    } else if (next_free < 1 || next_free > int64_t{capacity} + 1) {
      problem(f.number, "header next_free " + std::to_string(next_free) + " is outside 1.." +
                            std::to_string(int64_t{capacity} + 1));
    }
    for (const int32_t slot : adds_noted_beside(names[f.number].c_str()))
      problem(f.number, "an add into slot " + std::to_string(slot) + " is under way or was cut short; once its " +
                            "station is gone, the next add, delete or change of the file settles it, or qpay-admin " +
                            "reindex of an index of the file");
    if (all.count() - 1 < capacity)
      problem(f.number, "the file provides " + std::to_string(all.count() - 1) + " slots, its capacity is " + std::to_string(capacity));
    if (highest > capacity)
      problem(f.number, "slot " + std::to_string(highest) + " is live beyond the capacity " + std::to_string(capacity));
  }

  // The tree's keys come out of one walk, each once (they ascend strictly); each names its
  // record in its last four bytes, so it is compared, as the walk gives it, with the key that
  // record calls for. Only the keys of no live record are kept.
  void check_index(const IndexDef& x, int16_t handle) {
    const Slots& all = records.at(x.data_file);
    std::vector<std::pair<int, int>> parts;   // offset and width of each key field
    size_t key_length = 4;
    for (int f : x.fields) {
      const FieldDef* def = dict.field(x.data_file, 2, f);
      if (!usable(x.data_file, f, 1)) return;
      parts.emplace_back(offset(x.data_file, f), def->width);
      key_length += parts.back().second;
    }
    auto calls_for = [&](const uint8_t* key, int length, int32_t n) {
      if (static_cast<size_t>(length) != key_length) return false;
      const char* r = all.at(n);
      for (const auto& [from, width] : parts) {
        if (std::memcmp(key, r + from, width) != 0) return false;
        key += width;
      }
      return true;
    };
    std::vector<bool> matched(static_cast<size_t>(all.count()), false);
    std::vector<std::string> extra;
    IndexReport report = ::check_index(handle, [&](const uint8_t* key, int length) {
      if (length < 4) return;   // a sound tree's keys have 4 bytes or more
      const int32_t n = get_be32(key + length - 4);
      if (all.live(n) && calls_for(key, length, n)) matched[n] = true;
      else extra.emplace_back(reinterpret_cast<const char*>(key), static_cast<size_t>(length));
    });
    if (!report.sound) {
      // The keys of a broken tree say nothing about the data file; its repair is a rebuild.
      problem(x.number, "the tree is not sound: " + report.problem);
      return;
    }
    for (int32_t n = 1; n < all.count(); ++n)
      if (!all.free(n) && !matched[n])
        problem(x.number, "the key of record " + std::to_string(n) + " of file " + std::to_string(x.data_file) + " is missing");
    for (const std::string& key : extra)
      problem(x.number, "key " + quote_bytes(key.substr(0, key.size() - 4)) + " of record " +
                            std::to_string(get_be32(&key[key.size() - 4])) + " has no live record of its own");
  }

  // Whether the field lies within the file's records with at least `width` bytes; else a
  // problem is listed and the check that needs it is left out.
  bool usable(int file, int field, int width) {
    const FieldDef* def = dict.field(file, 2, field);
    if (def && def->width >= width && offset(file, field) >= 0) return true;
    problem(file, "field " + std::to_string(field) + " is not a field of " + std::to_string(width) +
                      " bytes or more within the file's records");
    return false;
  }

  // A text field of a line from its kept bytes.
  std::string text_of(int line_file, int field, const char* r) {
    const FieldDef* def = dict.field(line_file, 2, field);
    return std::string(r + offset(line_file, field), def != nullptr ? def->width : 0).c_str();
  }

  // The line key of a line of a known order, from its kept bytes.
  void line_key_of(const KnownOrder& o, const char* r, uint8_t* key) {
    const int item = static_cast<int16_t>(get_be16(r + offset(o.line_file, o.fields[0])));
    const auto union_number = static_cast<uint8_t>(r[offset(o.line_file, LN_UNION)]);
    const bool pay = o.line_file == FILE_PAY_LINES;
    const std::string code = pay ? text_of(o.line_file, LN_WC_CODE, r) : "";
    if (o.owner_file == FILE_EMPLOYEES)
      employee_line_key(item, text_of(o.line_file, LN_WORK_ORDER, r).c_str(), pay ? code.c_str() : nullptr,
                        union_number, key);
    else if (pay)
      pay_line_key(item, code.c_str(), union_number, key);
    else
      deduction_line_key(item, union_number, key);
  }

  void check_order(const KnownOrder& o, int line_file, const std::vector<int32_t>& chain,
                   const std::string& who) {
    const Slots& all = records.at(line_file);
    uint8_t before[kMaxLineKeyLength] = {}, key[kMaxLineKeyLength] = {};
    for (size_t n = 0; n < chain.size(); ++n) {
      line_key_of(o, all.at(chain[n]), key);
      const int compared = n == 0 ? 1 : std::memcmp(key, before, static_cast<size_t>(o.key_length));
      if (compared == 0)
        problem(line_file, "lines " + std::to_string(chain[n - 1]) + " and " + std::to_string(chain[n]) +
                               " of the chain of " + who + " have the same key");
      else if (compared < 0)
        problem(line_file, "line " + std::to_string(chain[n]) + " of the chain of " + who + " sorts before line " +
                               std::to_string(chain[n - 1]) + ", which comes before it");
      std::memcpy(before, key, sizeof key);
    }
  }

  void check_chains(const LinesDef& lines) {
    if (!usable(lines.file, lines.next_field, 4) || !usable(lines.file, lines.previous_field, 4) ||
        !usable(lines.file, lines.kind_field, 1) || !usable(lines.file, lines.owner_field, 4))
      return;
    const Slots& all = records.at(lines.file);
    const int next_at = offset(lines.file, lines.next_field), previous_at = offset(lines.file, lines.previous_field),
              kind_at = offset(lines.file, lines.kind_field), owner_at = offset(lines.file, lines.owner_field);
    auto kind = [&](int32_t line) { return static_cast<uint8_t>(all.at(line)[kind_at]); };
    auto owner = [&](int32_t line) { return get_be32(all.at(line) + owner_at); };
    auto next_of = [&](int32_t line) { return get_be32(all.at(line) + next_at); };
    auto previous_of = [&](int32_t line) { return get_be32(all.at(line) + previous_at); };
    // The chain each line was reached in (0: none yet), numbered as the chains are walked.
    std::vector<int> claimed(static_cast<size_t>(all.count()), 0);
    int chain_number = 0;
    // Lines outside every chain are named only when every owner file was read: the chains of
    // a file that cannot be read (one a station holds a record of) are not walked.
    bool owners_read = true;
    for (const ChainDef& c : source->chains) {
      if (c.line_file != lines.file) continue;
      if (!records.count(c.owner_file)) {
        owners_read = false;
        continue;
      }
      if (!usable(c.owner_file, c.first_field, 4) || !usable(c.owner_file, c.last_field, 4)) continue;
      const Slots& owners = records.at(c.owner_file);
      const KnownOrder* order = order_of(c.line_file, c.owner_file);
      if (order != nullptr)
        for (int f : order->fields)
          if (!usable(c.line_file, f, f == LN_PAY_TYPE || f == LN_DEDUCTION_TYPE ? 2 : 1)) order = nullptr;
      const int first_at = offset(c.owner_file, c.first_field), last_at = offset(c.owner_file, c.last_field);
      for (int32_t o = 1; o < owners.count(); ++o) {
        if (owners.free(o)) continue;
        ++chain_number;
        auto who = [&] { return "record " + std::to_string(o) + " of file " + std::to_string(c.owner_file); };
        auto names_owner = [&](int32_t line) { return kind(line) == c.owner_file && owner(line) == o; };
        const int32_t first = get_be32(owners.at(o) + first_at), last = get_be32(owners.at(o) + last_at);
        // A change of the chain cut short left its mark in the last field: what it left
        // (the line the mark names, previous links, the ends) is the settling's to mend.
        const bool marked = is_chain_mark(last);
        if (marked)
          problem(lines.file, "a change of the chain of " + who() + " was cut short (a station stopped in it); the next " +
                                  "change of its lines settles it, or qpay-admin reindex " + base_name(lines.file));
        // Forwards from the first line through the next links.
        std::vector<int32_t> chain;
        bool sound = true;
        int32_t previous = 0, line = first;
        while (line != 0) {
          if (!all.live(line)) {
            problem(lines.file, "the chain of " + who() + " reaches line " + std::to_string(line) + ", which is not live");
            break;
          }
          if (claimed[line] != 0) {
            problem(lines.file, "line " + std::to_string(line) + " is reached twice (chain of " + who() + ")");
            break;
          }
          claimed[line] = chain_number;
          chain.push_back(line);
          if (previous_of(line) != previous && !marked) {
            problem(lines.file, "line " + std::to_string(line) + " names " + std::to_string(previous_of(line)) +
                                    " as its previous line, the chain of " + who() + " has " + std::to_string(previous));
            sound = false;
          }
          if (!names_owner(line)) {
            problem(lines.file, "line " + std::to_string(line) + " in the chain of " + who() + " names owner kind " +
                                    std::to_string(kind(line)) + " record " + std::to_string(owner(line)));
            sound = false;
          }
          previous = line;
          line = next_of(line);
        }
        if (marked) {
          // The line the mark names, and the lines its next links lead to that name the
          // owner (the rest of a chain being deleted), are the chain's until it is settled.
          const int64_t named = -int64_t{last} / 2;
          for (int64_t n = named; n > 0 && all.live(static_cast<int32_t>(n)) && claimed[n] == 0 &&
                                  names_owner(static_cast<int32_t>(n));
               n = next_of(static_cast<int32_t>(n)))
            claimed[n] = chain_number;
          if (line == 0 && sound && order != nullptr) check_order(*order, lines.file, chain, who());
          continue;
        }
        if (line == 0) {
          if (previous != last) {
            problem(lines.file, "the chain of " + who() + " ends at line " + std::to_string(previous) + ", its last field says " + std::to_string(last));
          } else if (sound && order != nullptr) {
            check_order(*order, lines.file, chain, who());
          }
          continue;
        }
        // The forward walk broke off at `line`: backwards from the last line through the
        // previous links, until the walk meets a line the forward walk reached.
        const int32_t broken_at = line;
        int32_t following = 0;
        for (line = last; line != 0; line = previous_of(line)) {
          if (line == broken_at) break;   // named already
          if (!all.live(line)) {
            problem(lines.file, "walking back from its last line, the chain of " + who() + " reaches line " +
                                    std::to_string(line) + ", which is not live");
            break;
          }
          if (claimed[line] == chain_number) break;
          if (claimed[line] != 0) {
            problem(lines.file, "line " + std::to_string(line) + " is reached twice (chain of " + who() + ", walking back)");
            break;
          }
          if (!names_owner(line)) {
            problem(lines.file, "line " + std::to_string(line) + " in the chain of " + who() + " names owner kind " +
                                    std::to_string(kind(line)) + " record " + std::to_string(owner(line)));
            break;
          }
          if (next_of(line) != following)
            problem(lines.file, "line " + std::to_string(line) + " names " + std::to_string(next_of(line)) +
                                    " as its next line, walking back the chain of " + who() + " has " + std::to_string(following));
          claimed[line] = chain_number;
          following = line;
        }
        if (line == 0 && following != first)
          problem(lines.file, "walking back, the chain of " + who() + " ends at line " + std::to_string(following) +
                                  ", its first field says " + std::to_string(first));
      }
    }
    for (int32_t n = 1; owners_read && n < all.count(); ++n)
      if (!all.free(n) && claimed[n] == 0)
        problem(lines.file, "line " + std::to_string(n) + " (owner kind " + std::to_string(kind(n)) + " record " +
                                std::to_string(owner(n)) + ") belongs to no chain");
  }
};

// Checks one company; gives false when it could not be read at all.
bool check_company(const std::string& app, const std::string& company, const Sources* src,
                   std::vector<std::string>& problems) {
  Dictionary dict;
  std::string why;
  std::string dict_path = dictionary_path(app, company);
  int16_t rc = read_dictionary(dict_path, dict, why);
  if (rc != 0) {
    problems.push_back(dict_path + ": " + (rc == -1 ? why : result_text(rc)));
    return false;
  }
  const Dictionary* source = nullptr;
  if (src)
    for (const auto& [file, d] : src->dictionaries)
      if (d.application == app) source = &d;
  Checker c{app, company, dict, source, {}, {}, {}};
  for (const FileDef& f : dict.files) {
    int16_t result = 0;
    std::string path = data_file_path(app, company, f, &result);
    c.names[f.number] = path.empty() ? app + company + std::to_string(f.number) : path;
    if (result != 0) {
      c.problem(f.number, "no directory: " + result_text(result));
      continue;
    }
    if (f.kind != 'M') continue;
    Slots& slots = c.records.try_emplace(f.number, f, c.fields_read(f.number)).first->second;
    std::error_code size_unknown;
    const uintmax_t size = std::filesystem::file_size(path, size_unknown);
    if (!size_unknown) slots.expect(size, f.record_length);
    rc = read_file_blocks(path, f.record_length, [&](int32_t, const char* block, int32_t count) {
      slots.take(block, count, f.record_length);
    });
    if (rc == 0) {
      c.check_data_file(f);
      continue;
    }
    // What an unreadable file holds says nothing about its indexes and chains.
    c.problem(f.number, "cannot be read: " + result_text(rc));
    c.records.erase(f.number);
  }
  CompanyFiles files;
  std::string failed;
  rc = files.open(dict, app, company, failed);
  if (rc != 0) {
    c.problems.push_back(failed + ": cannot be opened: " + result_text(rc));
  } else {
    for (const IndexDef& x : dict.indexes)
      if (c.records.count(x.data_file) && files.handle(x.number) >= 0) c.check_index(x, files.handle(x.number));
  }
  files.close();
  if (source)
    for (const LinesDef& l : source->lines)
      if (c.records.count(l.file)) c.check_chains(l);
  problems.insert(problems.end(), c.problems.begin(), c.problems.end());
  return true;
}

}  // namespace

int command_check(Args args) {
  if (asked_for_help(args, kUsage)) return 0;
  std::string dir, only, data;
  take_option(args, "--dir", &dir);
  take_option(args, "--company", &only);
  take_option(args, "--data", &data);
  if (!args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  if (!select_installation(dir)) return 1;
  quiet_runtime();
  Sources src;
  bool have_sources = load_company_sources(sources_directory(data), src);
  if (!have_sources) std::cerr << "qpay-admin: without the sources, line chains are not checked\n";
  std::vector<std::pair<std::string, std::string>> companies;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(user_directory().empty() ? "." : user_directory(), ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() == 12 && name.compare(6, 6, "FR.DAT") == 0 && (only.empty() || name.compare(4, 2, only) == 0))
      companies.emplace_back(name.substr(0, 4), name.substr(4, 2));
  }
  std::sort(companies.begin(), companies.end());
  if (companies.empty()) {
    std::cerr << "qpay-admin: no company" << (only.empty() ? "" : " " + only) << " in " << user_directory() << "\n";
    return 1;
  }
  std::vector<std::string> problems;
  for (const auto& [app, company] : companies) check_company(app, company, have_sources ? &src : nullptr, problems);
  for (const std::string& p : problems) std::cout << p << "\n";
  if (!problems.empty()) return 1;
  std::cout << "checked " << companies.size() << " compan" << (companies.size() == 1 ? "y" : "ies") << ": no problems\n";
  return 0;
}
