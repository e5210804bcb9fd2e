// `qpay-admin dump FILE`: any file of the system in readable form, in the notation of the
// sources where there is one (messages, help, stations, companies, records), so that a dump
// reads back as what its source says.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "core/app_state.h"
#include "core/station.h"
#include "records/byte_order.h"
#include "records/file_service.h"
#include "records/index_node.h"
#include "records/message.h"
#include "records/record_file.h"
#include "records/system_table.h"
#include "report/print_layout.h"
#include "report/printer_record.h"
#include "screen/help.h"
#include "screen/screen_format.h"
#include "shell/system_tables.h"
#include "tools/admin.h"
#include "tools/company_files.h"
#include "tools/dictionary_file.h"
#include "tools/file_writer.h"
#include "tools/layout_source.h"
#include "tools/screen_source.h"
#include "tools/system_files.h"

namespace {

// Prints one file as text, choosing the decoder by the file's name. command_dump tries fixed names
// and suffixes first, then the pattern of a company's data and index files, whose layout comes
// from the compiled dictionary, and last a hexadecimal form. The usual path reads the whole file
// into `all`, where element 0 is the header record and element n is record n, builds the text in
// memory and hands it to show together with the read result. The text is thus often built before
// that result is tested, so the code that builds it has to cope with an empty list.
const char* const kUsage =
    "usage: qpay-admin dump FILE [--dir DIR] [--length N]\n"
    "  Shows UTMESSAG.DAT, help files, UTCONFIG.DAT, UTAPPLTB.DAT, UTPATHTB.DAT, company data\n"
    "  files (..DS.DAT), dictionaries (..FR.DAT), screen formats (..SCFM.DAT), print layouts\n"
    "  (..PL.DAT), and the data and index files of a company (AAAACCNN.DAT), whose fields are\n"
    "  decoded by the company's dictionary in the installation's user directory. Any other\n"
    "  record file is shown in hexadecimal with --length N.\n";

// The size test comes first because the subtraction would wrap around for a name shorter than the
// tail.
bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Expects record 0 of a file and does not test its size, so callers make sure that there is a
// first record.
std::string header_text(const std::string& r) {
  return "header next_free " + std::to_string(get_be32(&r[HDR_NEXT_FREE])) +
         "  in_use " + std::to_string(get_be32(&r[HDR_IN_USE])) +
         "  capacity " + std::to_string(get_be32(&r[HDR_CAPACITY])) +
         "  last_used " + std::to_string(get_be32(&r[HDR_LAST_USED])) + "\n";
}

// Records 1..last_used of a file kept in key order.
std::vector<std::string> sorted_records(const std::vector<std::string>& all) {
  if (all.empty()) return {};
  // The header's count is bounded by what was really read: a last_used of 50 in a file with 10
  // slots yields records 1 to 10, and a negative one yields none.
  int32_t last = get_be32(&all[0][HDR_LAST_USED]);
  std::vector<std::string> out;
  for (int32_t n = 1; n <= last && static_cast<size_t>(n) < all.size(); ++n) out.push_back(all[n]);
  return out;
}


// One field's stored bytes in source notation.
std::string field_text(const FieldDef& d, const char* p) {
  switch (d.type) {
    case 'T': {
      std::string t(p, d.width);
      // For an all-blank field find_last_not_of gives npos, and npos + 1 is 0, so the whole text
      // is erased and an empty string is quoted.
      t.erase(t.find_last_not_of(' ') + 1);
      return quote_bytes(t);
    }
    // The value is signed: stored bytes FF FF show as -1.
    case 'I': return std::to_string(static_cast<int16_t>(get_be16(p)));
    case 'L': case 'J': return std::to_string(get_be32(p));
    case 'Y': return std::to_string(static_cast<uint8_t>(*p));
    // An F field is a 4-byte integer in units of 1/10000, so a stored 12500 is 1.25.
    case 'F': return real_text(get_be32(p) / 10000.0);
    case 'D': {
      double v;
      // Reals are copied in the machine's own byte order, unlike the big-endian integers above;
      // memcpy is used because the field may start at an unaligned address.
      std::memcpy(&v, p, sizeof v);
      return real_text(v);
    }
    default: {
      std::vector<std::string> reals;
      // A field of this type is a row of 8-byte reals, and bytes left over after the last whole
      // one are not shown: a width of 20 gives two reals.
      for (int i = 0; i + 8 <= d.width; i += 8) {
        double v;
        std::memcpy(&v, p + i, sizeof v);
        reals.push_back(real_text(v));
      }
      while (!reals.empty() && reals.back() == "0") reals.pop_back();
      std::string out;
      for (const auto& r : reals) out += (out.empty() ? "" : " ") + r;
      return out.empty() ? "0" : out;
    }
  }
}

std::string fields_text(const FileDef& f, int part, const std::string& record, const char* indent) {
  std::string out;
  // The dictionary holds no offsets; a field's place is the sum of the widths before it in the
  // same part. Widths 2, 30 and 4 lie at 0, 2 and 32, so the order of f.fields must be the order
  // in the record.
  int offset = 0;
  for (const FieldDef& d : f.fields) {
    if (d.part != part) continue;
    if (offset + d.width <= static_cast<int>(record.size()))
      out += indent + std::to_string(d.number) + " " + field_text(d, &record[offset]) + "\n";
    // The offset moves on even when a field was left out for reaching past the end of the record.
    offset += d.width;
  }
  return out;
}

// A slot whose first six bytes are all FF counts as free. A record shorter than six bytes never
// does.
bool is_free(const std::string& r) { return r.size() >= 6 && r.compare(0, 6, std::string(6, '\xff')) == 0; }

std::string data_file_text(const FileDef& f, const std::vector<std::string>& all) {
  std::string out = "# data file " + std::to_string(f.number) + ", records of " + std::to_string(f.record_length) +
                    " bytes, " + std::to_string(all.empty() ? 0 : all.size() - 1) + " slots\n";
  if (all.empty()) return out;
  out += header_text(all[0]) + fields_text(f, 1, all[0], "  ");
  // Goes through all slots read instead of stopping at last_used, so a record in use beyond that
  // mark still shows up.
  for (size_t n = 1; n < all.size(); ++n)
    if (!is_free(all[n])) out += "record " + std::to_string(n) + "\n" + fields_text(f, 2, all[n], "  ");
  return out;
}

// Node `node` and the nodes under it, each node of the file once: a damaged index whose
// pointers lead back to a node already shown names it again instead of showing it again,
// since its subtree would repeat without end.
void node_text(const std::vector<std::string>& all, int32_t node, int level, int key_length,
               std::string& out, int depth_left, std::vector<bool>& shown) {
  // The range test must come before shown[node], which is indexed by the same number. depth_left
  // falls by one for each level and bounds the recursion by the height in the index header.
  if (node <= 0 || static_cast<size_t>(node) >= all.size() || depth_left < 0) {
    out += std::string(2 * level, ' ') + "node " + std::to_string(node) + " (outside the file)\n";
    return;
  }
  if (shown[node]) {
    out += std::string(2 * level, ' ') + "node " + std::to_string(node) + " (reached again)\n";
    return;
  }
  // Marked before the children are visited, so that a pointer from below back to this node is
  // recognized.
  shown[node] = true;
  const std::string& r = all[node];
  int count = get_be16(&r[kNodeCount]);
  int32_t p0 = get_be32(&r[kNodeFirstChild]);
  out += std::string(2 * level, ' ') + "node " + std::to_string(node) + ": " + std::to_string(count) + " keys\n";
  // A child number of 0 means that there is no subtree at this place, as in a leaf.
  auto child = [&](int32_t p) {
    if (p != 0) node_text(all, p, level + 1, key_length, out, depth_left - 1, shown);
  };
  // The first child goes before the keys and each further child after its key, so the dump runs
  // through the index in key order.
  child(p0);
  for (int i = 0; i < count; ++i) {
    // An entry is a key followed by a 4-byte child number: with a key length of 10, entry 2 starts
    // 28 bytes after kNodeEntries.
    size_t at = kNodeEntries + static_cast<size_t>(i) * (key_length + 4);
    // The count comes from the node itself; one too large for the record ends the loop here
    // instead of reading past it.
    if (at + key_length + 4 > r.size()) break;
    std::string key = r.substr(at, key_length);
    // The last 4 bytes of a key are the record number, which is shown as a number beside the
    // quoted key text.
    std::string text = key.substr(0, key_length - 4);
    out += std::string(2 * level + 2, ' ') + "key " + quote_bytes(text) + " record " +
           std::to_string(get_be32(&key[key_length - 4])) + "\n";
    child(get_be32(&r[at + key_length]));
  }
}

std::string index_file_text(const std::vector<std::string>& all) {
  if (all.empty()) return "# empty file\n";
  IndexHeader h = decode_index_header(reinterpret_cast<const uint8_t*>(all[0].data()));
  // The header's values are put out before they are checked, so they can be read even when the
  // header turns out to be unusable.
  std::string out = "index free_start " + std::to_string(h.free_start) + "  in_use " + std::to_string(h.in_use) +
                    "  nodes " + std::to_string(h.provided) + "  root " + std::to_string(h.root) + "  height " +
                    std::to_string(h.height) + "\n      keylength " + std::to_string(h.key_length) + "  order " +
                    std::to_string(h.max_keys) + "  node " + std::to_string(all[0].size()) + "  max_height " +
                    std::to_string(h.max_height) + "  damaged " + (h.damaged ? "Y" : "N") + "\n";
  const char* fault = index_header_fault(h, static_cast<uint16_t>(all[0].size()));
  // The nodes cannot be walked without a usable root, key length and height, so a fault ends the
  // dump at the header. A null or empty text means no fault.
  if (fault && *fault) return out + "# header unusable: " + fault + "\n";
  std::vector<bool> shown(all.size(), false);
  if (h.root != 0) node_text(all, h.root, 0, h.key_length, out, h.height, shown);
  return out;
}

std::string dictionary_text(const Dictionary& d) {
  std::string out;
  for (const FileDef& f : d.files) {
    if (f.kind == 'M') {
      out += "file " + std::to_string(f.number) + " length " + std::to_string(f.record_length) + " path " +
             std::to_string(f.path_index) + "\n";
      for (const FieldDef& x : f.fields)
        out += std::string("  ") + (x.part == 1 ? "header " : "field ") + std::to_string(x.number) + " " + x.type +
               " " + std::to_string(x.width) + (x.key_flag == ' ' ? "" : std::string(" key ") + x.key_flag) + "\n";
    } else {
      // The data file, kind and key length of an index are held in its IndexDef, not in the
      // FileDef; without one the line shows "?" and a key length of 0.
      const IndexDef* x = d.index(f.number);
      out += "index " + std::to_string(f.number) + " of " + (x ? std::to_string(x->data_file) : std::string("?")) +
             " kind " + (x ? std::string(1, x->kind) : std::string("?")) + " fields";
      for (const FieldDef& c : f.fields) out += " " + std::to_string(c.number);
      out += "  keylength " + std::to_string(x ? x->key_length : 0) + "  node " + std::to_string(f.record_length) +
             " path " + std::to_string(f.path_index) + "\n";
    }
  }
  return out;
}

// Gives the exit code of the command: 1 after a failed read, with the text discarded, otherwise 0.
int show(int16_t rc, const std::string& path, const std::string& text) {
  if (rc != 0) {
    std::cerr << "qpay-admin: cannot read " << path << ": " << result_text(rc) << "\n";
    return 1;
  }
  std::cout << text;
  return 0;
}

}  // namespace

int command_dump(Args args) {
  if (asked_for_help(args, kUsage)) return 0;
  std::string dir, length_text;
  take_option(args, "--dir", &dir);
  take_option(args, "--length", &length_text);
  // The options are taken before this count, which then expects the file name alone. Wrong usage
  // gives 2, while other failures give 1.
  if (args.size() != 1) {
    std::cerr << kUsage;
    return 2;
  }
  if (!dir.empty() && !select_installation(dir)) return 1;
  quiet_runtime();
  const std::string& path = args[0];
  // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole path is the name. The
  // name is then put in upper case so that the tests below ignore case.
  std::string name = path.substr(path.find_last_of('/') + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::vector<std::string> all;
  if (name == "UTMESSAG.DAT") {
    int16_t rc = read_all_records(path, kMessageRecordLength, all);
    return show(rc, path, message_source_text(messages_from_records(sorted_records(all))));
  }
  if (ends_with(name, "HELP.DAT")) {
    int16_t rc = read_all_records(path, kHelpRecordLength, all);
    return show(rc, path, help_source_text(help_from_records(sorted_records(all))));
  }
  if (name == "UTCONFIG.DAT") {
    int16_t rc = read_all_records(path, kStationRecordLength, all);
    std::string out;
    for (size_t n = 1; n < all.size(); ++n) {
      // Record n describes station n - 1, because record 0 is the header. Printer records follow
      // the stations and are skipped when their first byte is zero.
      if (n <= static_cast<size_t>(kStations)) {
        StationDef s = station_from_record(all[n]);
        out += "# station " + std::to_string(n - 1) + "\n";
        out += s.name == "UNDEFINED" || s.name.empty() ? "#   UNDEFINED\n" : station_source_text(s);
      } else if (all[n][0] != '\0') {
        // The first printer record belongs to the default printer, the others are numbered by
        // their distance from it: record kFirstPrinterRecord + 2 is printer 2.
        const int printer = n == static_cast<size_t>(kFirstPrinterRecord)
                                ? kDefaultPrinter
                                : static_cast<int>(n) - kFirstPrinterRecord;
        out += "# printer " + std::to_string(printer) + "\n" + printer_source_text(printer_from_record(all[n]));
      }
    }
    return show(rc, path, out);
  }
  if (name == "UTPATHTB.DAT" || name == "UTAPPLTB.DAT") {
    bool paths = name == "UTPATHTB.DAT";
    int16_t rc = read_all_records(path, paths ? kPathRecordLength : kApplicationRecordLength, all);
    std::string out = all.empty() ? std::string() : header_text(all[0]);
    int n = 1;
    for (const std::string& r : sorted_records(all)) {
      if (paths) {
        // The number of a path is its position in the file, counted from 1; c_str() ends the text
        // at the first zero byte.
        out += "path " + std::to_string(n++) + " " + quote_bytes(r.c_str()) + "\n";
        continue;
      }
      out += "application " + std::string(r.c_str() + APP_CODE) + "\n";
      for (int s = 0; s < kStations; ++s)
        out += "  station " + std::to_string(s) + " company " +
               quote_bytes(r.c_str() + APP_SLOTS + APP_SLOT_LENGTH * s) + "\n";
    }
    return show(rc, path, out);
  }
  // Twelve characters are the four of the application code, two more and the six of the suffix.
  // The code is taken from the name and set after the records are decoded.
  if (name.size() == 12 && ends_with(name, "DS.DAT")) {
    int16_t rc = read_all_records(path, kCompanyRecordLength, all);
    CompanyDef c = company_from_records(all);
    c.application = name.substr(0, 4);
    return show(rc, path, company_source_text(c));
  }
  if (name.size() == 12 && ends_with(name, "FR.DAT")) {
    Dictionary d;
    std::string problem;
    int16_t rc = read_dictionary(path, d, problem);
    // -1 is not a result of the file service but a malformed record, so it is reported with
    // `problem` and kept away from show.
    if (rc == -1) {
      std::cerr << "qpay-admin: " << path << ": " << problem << "\n";
      return 1;
    }
    return show(rc, path, "application " + name.substr(0, 4) + "\n" + dictionary_text(d));
  }
  if (ends_with(name, "SCFM.DAT")) {
    std::string text, problem;
    if (!draw_screen_formats(path.c_str(), &text, &problem)) {
      std::cerr << "qpay-admin: " << problem << "\n";
      return 1;
    }
    std::cout << text;
    return 0;
  }
  if (ends_with(name, "PL.DAT")) {
    int16_t rc = read_all_records(path, kLayoutRecordLength, all);
    // header_text needs record 0, so a file without records is turned into an error before the
    // text is built.
    if (rc == 0 && all.empty()) rc = FS_SHORT;
    return show(rc, path, rc == 0 ? "# print layouts, " + header_text(all[0]) + layout_source_text(sorted_records(all)) : "");
  }
  std::string app, company;
  int file = 0;
  if (parse_data_file_name(path, app, company, file)) {
    // The dictionary is looked up in the installation, so one is selected here even when --dir was
    // not given.
    if (!select_installation(dir)) return 1;
    Dictionary d;
    std::string problem, dict_path = dictionary_path(app, company);
    int16_t rc = read_dictionary(dict_path, d, problem);
    // A dictionary that cannot be read and one that lacks this file both leave f null and share
    // one message.
    const FileDef* f = rc == 0 ? d.file(file) : nullptr;
    if (!f) {
      std::cerr << "qpay-admin: " << dict_path << " does not describe file " << file << "\n";
      return 1;
    }
    // For an index file record_length is the node size, so the same read serves both kinds.
    rc = read_all_records(path, f->record_length, all);
    return show(rc, path, f->kind == 'M' ? data_file_text(*f, all) : index_file_text(all));
  }
  long length = length_text.empty() ? 0 : std::strtol(length_text.c_str(), nullptr, 10);
  // The lower limit leaves room for the four 4-byte header words. strtol gives 0 for text without
  // a number, which is refused here like a missing --length.
  if (length < 16 || length > 32767) {
    std::cerr << "qpay-admin: " << path << ": not a file of the system; give its record length with --length N\n";
    return 1;
  }
  int16_t rc = read_all_records(path, static_cast<int>(length), all);
  std::string out = all.empty() ? std::string() : header_text(all[0]);
  for (size_t n = 1; n < all.size(); ++n)
    if (!is_free(all[n])) out += "record " + std::to_string(n) + " " + hex_bytes(all[n]) + "\n";
  return show(rc, path, out);
}
