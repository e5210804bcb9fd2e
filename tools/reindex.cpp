// `qpay-admin reindex FILE`: rebuilds a key index from its data file. The index is written
// anew (empty tree, every node free, not damaged) with the tree parameters of the source
// dictionary, or of its old header when the source does not describe it, and every live
// record's key is entered through the run-time's own key upkeep. An operation a station was
// stopped in (the data header's mark, an add noted beside the data file) is then settled.
// Given a line file instead, it settles the chains of lines a station stopped in a change of
// them left marked.
#include <algorithm>
#include <iostream>

#include "payroll/line_chain.h"
#include "payroll/maintenance_frame.h"
#include "records/index_check.h"
#include "records/index_file.h"
#include "records/index_node.h"
#include "records/region_lock.h"
#include "records/adds_under_way.h"
#include "records/record_file.h"
#include "tools/admin.h"
#include "tools/company_files.h"
#include "tools/dictionary_file.h"
#include "tools/file_writer.h"

namespace {

const char* const kUsage =
    "usage: qpay-admin reindex FILE [--dir DIR] [--data SOURCES]\n"
    "  Rebuilds the key index FILE (AAAACCNN.DAT, for example QPAY0102.DAT) from its data file\n"
    "  and clears its damaged mark. FILE may be missing. Run it while no station uses the company.\n"
    "  For a line file (QPAY0117.DAT) it settles every chain of lines that a station stopped in a\n"
    "  change of it left marked.\n";

// Order and largest height from the source dictionary, else from the old header.
bool tree_parameters(const std::string& app, int number, const std::string& path, const Sources* src,
                     int& order, int& height) {
  if (src)
    for (const auto& [file, d] : src->dictionaries)
      if (d.application == app && d.index(number)) {
        order = d.index(number)->order;
        height = d.index(number)->max_height;
        return true;
      }
  std::vector<std::string> all;
  if (read_all_records(path, kHeaderBytes, all) != 0 || all.empty()) return false;
  IndexHeader h = decode_index_header(reinterpret_cast<const uint8_t*>(all[0].data()));
  if (h.max_keys <= 0 || h.max_keys % 2 != 0 || h.max_height <= 0) return false;
  order = h.max_keys;
  height = h.max_height;
  return true;
}

// `reindex` of a line file: every chain of its lines whose owner's last field holds the
// mark of a change cut short is settled, as the next change of the chain would settle it
// (payroll/line_chain.h settle_chain), each owner locked meanwhile. Gives the exit status.
int settle_chains(const Dictionary& dict, const Dictionary& source, const LinesDef& lines,
                  const std::string& app, const std::string& company, const std::string& path) {
  CompanyFiles files;
  std::string failed;
  int16_t rc = files.open(dict, app, company, failed);
  if (rc != 0) {
    std::cerr << "qpay-admin: cannot open " << failed << ": " << result_text(rc) << "\n";
    return 1;
  }
  const int16_t line_handle = files.handle(lines.file);
  int settled = 0;
  for (const ChainDef& c : source.chains) {
    const int16_t owners = files.handle(c.owner_file);
    if (c.line_file != lines.file || owners < 0) continue;
    const ChainFields fields{static_cast<int16_t>(lines.kind_field), static_cast<int16_t>(c.first_field),
                             static_cast<int16_t>(c.last_field)};
    const int32_t capacity = read_capacity(owners);
    for (int32_t owner = 1; owner <= capacity && rc == 0; ++owner) {
      if (record_is_live(owner, owners) != REC_SLOT_IN_USE) continue;
      while ((rc = lock_record(owner, owners)) == MSG_HELD_ELSEWHERE) retry_pause();
      if (rc != 0) break;
      int32_t record = owner;
      rc = record_op(PART_DATA, &record, owners, 'G');
      LineChain chain = line_chain(line_handle, fields, owners, owner, static_cast<uint8_t>(c.owner_file));
      chain.next_field = static_cast<int16_t>(lines.next_field);
      chain.previous_field = static_cast<int16_t>(lines.previous_field);
      const bool marked = is_chain_mark(chain.last);
      if (rc == 0 && marked) rc = settle_chain(chain);
      unlock_record(owner, owners);
      if (rc != 0) std::cerr << "qpay-admin: the chain of record " << owner << " of file " << c.owner_file << ": ";
      settled += marked && rc == 0;
    }
    if (rc != 0) {
      std::cerr << result_text(rc) << "\n";
      return 1;
    }
  }
  std::cout << path << ": " << settled << (settled == 1 ? " chain" : " chains") << " of lines settled\n";
  return 0;
}

}  // namespace

int command_reindex(Args args) {
  if (asked_for_help(args, kUsage)) return 0;
  std::string dir, data;
  take_option(args, "--dir", &dir);
  take_option(args, "--data", &data);
  std::string app, company;
  int number = 0;
  if (args.size() != 1 || !parse_data_file_name(args[0], app, company, number)) {
    std::cerr << kUsage;
    return 2;
  }
  if (!select_installation(dir)) return 1;
  quiet_runtime();
  Dictionary dict;
  std::string why, dict_path = dictionary_path(app, company);
  int16_t rc = read_dictionary(dict_path, dict, why);
  if (rc != 0) {
    std::cerr << "qpay-admin: " << dict_path << ": " << (rc == -1 ? why : result_text(rc)) << "\n";
    return 1;
  }
  const IndexDef* x = dict.index(number);
  const FileDef* f = dict.file(number);
  Sources src;
  bool have_sources = load_sources(sources_directory(data), false, src);
  if (!x && f && have_sources)
    for (const auto& [file, d] : src.dictionaries)
      if (d.application == app)
        for (const LinesDef& l : d.lines)
          if (l.file == number) {
            rc = 0;
            const std::string path = data_file_path(app, company, *f, &rc);
            return settle_chains(dict, d, l, app, company, path);
          }
  if (!x || !f) {
    std::cerr << "qpay-admin: file " << number << " is not a key index of " << app << company << "\n";
    return 1;
  }
  const FileDef& data_file = *dict.file(x->data_file);
  std::string path = data_file_path(app, company, *f, &rc);
  std::string data_path = data_file_path(app, company, data_file, &rc);
  if (rc != 0) {
    std::cerr << "qpay-admin: no directory for " << app << company << ": " << result_text(rc) << "\n";
    return 1;
  }
  int order = 0, height = 0;
  if (!tree_parameters(app, number, path, have_sources ? &src : nullptr, order, height)) {
    std::cerr << "qpay-admin: neither the sources nor " << path << " give the index's order and height\n";
    return 1;
  }
  std::vector<std::string> header;
  rc = read_all_records(data_path, data_file.record_length, header);
  if (rc != 0 || header.empty()) {
    std::cerr << "qpay-admin: cannot read " << data_path << ": " << result_text(rc) << "\n";
    return 1;
  }
  // The index needs room for the keys of the slots the file holds: a header claiming more
  // (a damaged capacity) would size it for slots that do not exist.
  const auto slots = static_cast<int32_t>(header.size() - 1);
  const int32_t capacity = std::clamp(get_be32(&header[0][HDR_CAPACITY]), 0, slots);
  IndexDef shape = *x;
  shape.order = order;
  shape.max_height = height;
  rc = create_index_file(path, f->record_length, index_node_count(shape, capacity), x->key_length, order, height);
  if (rc != 0) {
    std::cerr << "qpay-admin: cannot write " << path << ": " << result_text(rc) << "\n";
    return 1;
  }
  CompanyFiles files;
  std::string failed;
  rc = files.open(dict, app, company, failed);
  if (rc != 0) {
    std::cerr << "qpay-admin: cannot open " << failed << ": " << result_text(rc) << "\n";
    return 1;
  }
  int16_t data_handle = files.handle(data_file.number);
  int16_t key_number = 0;
  while (data_file.keys[key_number] != number) ++key_number;
  int32_t entered = 0;
  for (int32_t n = 1; n < static_cast<int32_t>(header.size()); ++n) {
    if (record_is_live(n, data_handle) != REC_SLOT_IN_USE) continue;
    rc = record_op(2, &n, data_handle, 'G');
    if (rc == 0) rc = update_keys(n, data_handle, key_number, 1);
    if (rc != 0) {
      std::cerr << "qpay-admin: entering the key of record " << n << ": " << result_text(rc) << "\n";
      return 1;
    }
    ++entered;
  }
  IndexReport report = check_index(files.handle(number));
  if (!report.sound) {
    std::cerr << "qpay-admin: the rebuilt index is not sound: " << report.problem << "\n";
    return 1;
  }
  std::cout << path << ": " << entered << " keys entered\n";
  // An operation a station was stopped in (the header's mark, or an add noted beside the file)
  // is settled once the index can be used again (it needs every index of the file).
  RecordHeader counts{};
  const bool marked = read_header(&counts, data_handle) == 0 && counts.next_free < 0;
  if (marked || !adds_noted_beside(data_path.c_str()).empty()) {
    rc = settle_header(data_handle);
    if (rc != 0) {
      std::cerr << "qpay-admin: " << data_path << ": the operation a station was stopped in is not settled: "
                << result_text(rc) << " (rebuild the file's other damaged indexes)\n";
      return 1;
    }
    std::cout << data_path << ": the operation a station was stopped in is settled\n";
  }
  return 0;
}
