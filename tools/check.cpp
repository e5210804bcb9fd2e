// `qpay-admin check [--company NN]`: verifies a company's files against what they promise.
//
// What a sound company satisfies:
//  (1) Every data file's header agrees with its slots: in_use is the number of live slots,
//      last_used the highest live slot (0 when none), next_free lies in 1..capacity + 1, the
//      header's capacity is field 3 and the file provides every slot up to it.
//  (2) Every key index is a sound tree (records/index_check.h) holding each live record's
//      key exactly once and no other key.
//  (3) Every line chain runs from the owner's first field through the next links to its last
//      field; each line's previous link names the line before it (0 for the first), its
//      owner kind is the owner's file number and its owner the owner's record; the lines of
//      a chain are live, and every live line belongs to exactly one chain.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>

#include "records/byte_order.h"
#include "records/index_check.h"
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

bool is_free(const std::string& r) { return r.compare(0, 6, std::string(6, '\xff')) == 0; }

struct Checker {
  std::string application, company;
  const Dictionary& dict;            // the installation's compiled dictionary
  const Dictionary* source;          // the source dictionary (chains), may be null
  std::vector<std::string> problems;
  std::map<int, std::vector<std::string>> records;   // data files by number
  std::map<int, std::string> names;

  void problem(int file, const std::string& text) { problems.push_back(names[file] + ": " + text); }

  int32_t field32(int file, const std::string& r, int field) {
    std::map<int, int> offsets = data_field_offsets(*dict.file(file));
    return get_be32(&r[offsets[field]]);
  }
  int field8(int file, const std::string& r, int field) {
    std::map<int, int> offsets = data_field_offsets(*dict.file(file));
    return static_cast<uint8_t>(r[offsets[field]]);
  }
  bool live(int file, int32_t n) {
    const auto& all = records[file];
    return n > 0 && static_cast<size_t>(n) < all.size() && !is_free(all[n]);
  }

  void check_data_file(const FileDef& f) {
    const std::vector<std::string>& all = records[f.number];
    if (all.empty()) {
      problem(f.number, "the file has no header record");
      return;
    }
    const std::string& h = all[0];
    int32_t next_free = get_be32(&h[0]), in_use = get_be32(&h[4]), capacity = get_be32(&h[8]),
            last_used = get_be32(&h[12]);
    int32_t live_count = 0, highest = 0;
    for (size_t n = 1; n < all.size(); ++n)
      if (!is_free(all[n])) {
        ++live_count;
        highest = static_cast<int32_t>(n);
      }
    if (in_use != live_count)
      problem(f.number, "header in_use is " + std::to_string(in_use) + ", " + std::to_string(live_count) + " slots are live");
    if (last_used != highest)
      problem(f.number, "header last_used is " + std::to_string(last_used) + ", the highest live slot is " + std::to_string(highest));
    if (next_free < 1 || next_free > capacity + 1)
      problem(f.number, "header next_free " + std::to_string(next_free) + " is outside 1.." + std::to_string(capacity + 1));
    if (static_cast<int32_t>(all.size()) - 1 < capacity)
      problem(f.number, "the file provides " + std::to_string(all.size() - 1) + " slots, its capacity is " + std::to_string(capacity));
    if (highest > capacity)
      problem(f.number, "slot " + std::to_string(highest) + " is live beyond the capacity " + std::to_string(capacity));
  }

  void check_index(const IndexDef& x, int16_t handle) {
    std::vector<std::string> keys;
    IndexReport report = ::check_index(handle, &keys);
    if (!report.sound) {
      // The keys of a broken tree say nothing about the data file; its repair is a rebuild.
      problem(x.number, "the tree is not sound: " + report.problem);
      return;
    }
    std::multiset<std::string> present(keys.begin(), keys.end());
    const auto& all = records[x.data_file];
    for (size_t n = 1; n < all.size(); ++n) {
      if (is_free(all[n])) continue;
      std::string key = record_key(dict, x, all[n], static_cast<int32_t>(n));
      size_t count = present.count(key);
      if (count != 1)
        problem(x.number, "the key of record " + std::to_string(n) + " of file " + std::to_string(x.data_file) +
                              (count == 0 ? " is missing" : " is present " + std::to_string(count) + " times"));
      present.erase(key);
    }
    for (const std::string& key : present)
      problem(x.number, "key " + quote_bytes(key.substr(0, key.size() - 4)) + " of record " +
                            std::to_string(get_be32(&key[key.size() - 4])) + " has no live record of its own");
  }

  void check_chains(const LinesDef& lines) {
    const auto& all = records[lines.file];
    std::map<int32_t, int> claimed;
    for (const ChainDef& c : source->chains) {
      if (c.line_file != lines.file || !records.count(c.owner_file)) continue;
      const auto& owners = records[c.owner_file];
      for (size_t o = 1; o < owners.size(); ++o) {
        if (is_free(owners[o])) continue;
        std::string who = "record " + std::to_string(o) + " of file " + std::to_string(c.owner_file);
        int32_t first = field32(c.owner_file, owners[o], c.first_field);
        int32_t last = field32(c.owner_file, owners[o], c.last_field);
        int32_t previous = 0, line = first;
        size_t steps = 0;
        while (line != 0) {
          if (!live(lines.file, line)) {
            problem(lines.file, "the chain of " + who + " reaches line " + std::to_string(line) + ", which is not live");
            break;
          }
          if (++claimed[line] > 1 || ++steps > all.size()) {
            problem(lines.file, "line " + std::to_string(line) + " is reached twice (chain of " + who + ")");
            break;
          }
          const std::string& r = all[line];
          if (field32(lines.file, r, lines.previous_field) != previous)
            problem(lines.file, "line " + std::to_string(line) + " names " + std::to_string(field32(lines.file, r, lines.previous_field)) +
                                    " as its previous line, the chain of " + who + " has " + std::to_string(previous));
          if (field8(lines.file, r, lines.kind_field) != c.owner_file || field32(lines.file, r, lines.owner_field) != static_cast<int32_t>(o))
            problem(lines.file, "line " + std::to_string(line) + " in the chain of " + who + " names owner kind " +
                                    std::to_string(field8(lines.file, r, lines.kind_field)) + " record " +
                                    std::to_string(field32(lines.file, r, lines.owner_field)));
          previous = line;
          line = field32(lines.file, r, lines.next_field);
        }
        if (line == 0 && previous != last)
          problem(lines.file, "the chain of " + who + " ends at line " + std::to_string(previous) + ", its last field says " + std::to_string(last));
      }
    }
    for (size_t n = 1; n < all.size(); ++n)
      if (!is_free(all[n]) && !claimed.count(static_cast<int32_t>(n)))
        problem(lines.file, "line " + std::to_string(n) + " (owner kind " + std::to_string(field8(lines.file, all[n], lines.kind_field)) +
                                " record " + std::to_string(field32(lines.file, all[n], lines.owner_field)) + ") belongs to no chain");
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
    rc = read_all_records(path, f.record_length, c.records[f.number]);
    if (rc != 0) c.problem(f.number, "cannot be read: " + result_text(rc));
    else c.check_data_file(f);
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
  if (take_option(args, "--help", nullptr)) {
    std::cout << kUsage;
    return 0;
  }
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
  bool have_sources = load_sources(sources_directory(data), false, src);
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
