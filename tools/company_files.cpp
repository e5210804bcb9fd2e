// Creating and filling a company's files through the run-time.
#include "tools/company_files.h"

#include <filesystem>

#include <cctype>
#include <cstdlib>
#include <map>

#include "core/app_state.h"
#include "records/byte_order.h"
#include "records/record_file.h"
#include "records/system_table.h"
#include "tools/dictionary_file.h"
#include "tools/file_writer.h"

namespace {

// Builds a company on disk from a dictionary and a company definition, then fills it through the
// run-time's record operations. create_company sets the order: create_files writes the empty
// files, fill_files opens them through CompanyFiles and puts header settings and demo records, and
// the company data file follows at the end. Results are 0 for success; the first other result
// stops the work, while `failed` holds the name of what was being handled. The functions after
// write_demo_records work on file names and raw record bytes and need no open file.
std::string two_digits(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

// Changes the fields of the current record only; the caller follows with record_op 'A' or 'P' to
// store them. On a failure the values put before it stay in that record.
int16_t put_values(int16_t part, const std::vector<EncodedValue>& values, int16_t handle) {
  for (const EncodedValue& v : values) {
    int16_t rc = field_put(part, static_cast<int16_t>(v.field), v.bytes.data(), handle);
    if (rc != 0) return rc;
  }
  return 0;
}

int16_t put_int32(int field, int32_t value, int16_t handle) {
  return field_put(2, static_cast<int16_t>(field), &value, handle);
}

// Matches both numbers, because lines of one file can belong to owners in different files. The
// result points into dict.chains.
const ChainDef* chain_of(const Dictionary& dict, int line_file, int owner_file) {
  for (const ChainDef& c : dict.chains)
    if (c.line_file == line_file && c.owner_file == owner_file) return &c;
  return nullptr;
}

// Appends one line to the end of its owner's chain; `last` is the chain's last line so far.
int16_t append_line(CompanyFiles& files, const Dictionary& dict, const DemoRecord& line,
                    int owner_file, int32_t owner, int32_t last, int32_t& added) {
  const LinesDef& def = *dict.line_file(line.file);
  int16_t h = files.handle(line.file);
  int16_t rc = clear_record_part(2, h);
  // The owner's file number goes in as one byte; with the owner's record number it tells whose
  // line this is.
  uint8_t kind = static_cast<uint8_t>(owner_file);
  if (rc == 0) rc = field_put(2, static_cast<int16_t>(def.kind_field), &kind, h);
  if (rc == 0) rc = put_int32(def.owner_field, owner, h);
  // Zero ends a chain in both directions: a new line has no successor yet, and the first line gets
  // 0 as its previous line too.
  if (rc == 0) rc = put_int32(def.next_field, 0, h);
  if (rc == 0) rc = put_int32(def.previous_field, last, h);
  if (rc == 0) rc = put_values(2, line.values, h);
  if (rc == 0) rc = record_op(2, &added, h, 'A');
  if (rc != 0 || last == 0) return rc;
  // The predecessor has to be read again, since the current record is now the new line. With last
  // = 7 and added = 8, record 8 holds previous 7 and next 0, and record 7 is rewritten with next
  // 8.
  rc = record_op(2, &last, h, 'G');
  if (rc == 0) rc = put_int32(def.next_field, added, h);
  if (rc == 0) rc = record_op(2, &last, h, 'P');
  return rc;
}

}  // namespace

std::string user_directory() {
  // The value is used as a plain prefix with no separator added. When it is unset, the names are
  // relative to the current directory.
  const char* u = std::getenv("AUSER");
  return u ? u : "";
}

std::string dictionary_path(const std::string& application, const std::string& company) {
  return user_directory() + application + company + "FR.DAT";
}

std::string company_data_path(const std::string& application, const std::string& company) {
  return user_directory() + application + company + "DS.DAT";
}

std::string data_file_path(const std::string& application, const std::string& company,
                           const FileDef& file, int16_t* result) {
  // Stays empty for path index 0, which bypasses the path table. The extra byte keeps room for the
  // terminating zero.
  char directory[kPathRecordLength + 1] = {};
  if (file.path_index != 0) {
    int16_t rc = path_entry(static_cast<int16_t>(file.path_index), directory);
    if (rc != 0) {
      if (result) *result = rc;
      return std::string();
    }
  }
  if (result) *result = 0;
  // Application QPAY, company 01 and file 7 give QPAY0107.DAT behind the directory.
  return std::string(directory) + application + company + two_digits(file.number) + ".DAT";
}

namespace {

// Writes the dictionary, every data file and every key index, each path into `made` once it
// is being written.
int16_t create_files(const Dictionary& dict, const CompanyDef& company, std::vector<std::string>& made,
                     std::string& failed) {
  const std::string& app = company.application;
  const std::string& co = company.number;
  failed = dictionary_path(app, co);
  // Noted before the write, so that a file left half written is removed as well.
  made.push_back(failed);
  int16_t rc = write_dictionary(failed, dict);
  if (rc != 0) return rc;
  for (const FileDef& f : dict.files) {
    failed = data_file_path(app, co, f, &rc);
    if (rc != 0) {
      // data_file_path gave an empty name, so the message is built from the parts. Nothing enters
      // `made`, as no file was begun.
      failed = app + co + two_digits(f.number) + ".DAT (path index " + std::to_string(f.path_index) + ")";
      return rc;
    }
    made.push_back(failed);
    if (f.kind == 'M') {
      auto c = company.capacity.find(f.number);
      rc = create_data_file(failed, f.record_length, c != company.capacity.end() ? c->second : f.capacity);
    } else {
      // An index takes its node count from the capacity of its data file, with the same company
      // override, so that it has nodes for as many records as that file can hold.
      const IndexDef& x = *dict.index(f.number);
      const FileDef& data = *dict.file(x.data_file);
      auto c = company.capacity.find(data.number);
      int32_t capacity = c != company.capacity.end() ? c->second : data.capacity;
      rc = create_index_file(failed, x.node_size, index_node_count(x, capacity), x.key_length,
                             x.order, x.max_height);
    }
    if (rc != 0) return rc;
  }
  return 0;
}

// Fills the new files: the header settings, then the demo records when given.
int16_t fill_files(const Dictionary& dict, const CompanyDef& company, const std::vector<DemoRecord>* demo,
                   std::string& failed, Diagnostics& diag) {
  // The destructor closes the files on each return, before create_company goes on to remove them
  // or to write the company data file.
  CompanyFiles files;
  int16_t rc = files.open(dict, company.application, company.number, failed, true);
  if (rc != 0) return rc;
  failed = "the header records";
  rc = write_header_settings(files, dict, company.header, diag);
  if (rc != 0 || !demo) return rc;
  rc = write_demo_records(files, dict, *demo, failed);
  if (rc != 0) failed = "the demo records (" + failed + ")";
  return rc;
}

}  // namespace

int16_t create_company(const Dictionary& dict, const CompanyDef& company, const std::vector<DemoRecord>* demo,
                       std::string& failed, Diagnostics& diag) {
  std::vector<std::string> made;
  int16_t rc = create_files(dict, company, made, failed);
  if (rc == 0) rc = fill_files(dict, company, demo, failed, diag);
  // The company data file comes last: until it is there, the company does not exist.
  if (rc == 0) {
    failed = company_data_path(company.application, company.number);
    made.push_back(failed);
    rc = write_plain_records(failed, kCompanyRecordLength, company_records(company));
  }
  if (rc == 0) {
    failed.clear();
    return 0;
  }
  // Removal errors are dropped: a noted file may not have come into being, and the caller needs
  // the result of the first failure.
  std::error_code ignored;
  for (const std::string& path : made) std::filesystem::remove(path, ignored);
  return rc;
}

int16_t CompanyFiles::open(const Dictionary& dict, const std::string& app, const std::string& co,
                           std::string& failed, bool exclusive) {
  close();
  application = app;
  company = co;
  handles.fill(-1);
  list.clear();
  // The entries point at slots of this object's handles, so a copy of an open CompanyFiles would
  // still refer to the original's slots.
  for (const FileDef& f : dict.files)
    list.push_back(FileListEntry{static_cast<int16_t>(-f.number), 0, exclusive ? uint8_t{1} : uint8_t{0}, &handles[f.number]});
  list.push_back(FileListEntry{0, 0, 0, nullptr});
  if (open_file_list(app.c_str(), co.c_str(), list.data()) == 0) return 0;
  const OpenListFailure& why = last_open_failure();
  failed = why.name;
  // A failure without a result of its own becomes -1, so that it can't pass for success. Name and
  // result are taken before close() runs.
  int16_t rc = why.result != 0 ? why.result : -1;
  close();
  return rc;
}

// An empty list means nothing is open, which makes a second call harmless.
void CompanyFiles::close() {
  if (!list.empty()) close_file_list(list.data());
  list.clear();
}

int16_t write_header_settings(CompanyFiles& files, const Dictionary& dict,
                              const std::vector<HeaderSetting>& settings, Diagnostics& diag) {
  // Settings are grouped by file so that a header is read and written once, and are encoded before
  // the first write: one bad setting leaves all headers as they were.
  std::map<int, std::vector<EncodedValue>> by_file;
  for (const HeaderSetting& s : settings) {
    const FieldDef* def = dict.field(s.file, 1, s.value.field);
    if (!def) {
      diag.error(s.value.at, "file " + std::to_string(s.file) + " has no header field " +
                                 std::to_string(s.value.field));
      continue;
    }
    EncodedValue v;
    if (encode_value(s.value, *def, v, diag)) by_file[s.file].push_back(v);
  }
  if (!diag.ok()) return -1;
  for (const auto& [file, values] : by_file) {
    int16_t h = files.handle(file);
    int32_t zero = 0;
    // Reading the header first preserves the fields that have no setting.
    int16_t rc = record_op(1, &zero, h, 'G');
    if (rc == 0) rc = put_values(1, values, h);
    if (rc == 0) rc = record_op(1, &zero, h, 'P');
    if (rc != 0) return rc;
  }
  return 0;
}

int16_t write_demo_records(CompanyFiles& files, const Dictionary& dict,
                           const std::vector<DemoRecord>& records, std::string& failed) {
  for (const DemoRecord& r : records) {
    failed = "the record of line " + std::to_string(r.line);
    int16_t h = files.handle(r.file);
    int32_t owner = 0;
    // Cleared so that fields without a value don't keep those of the record before.
    int16_t rc = clear_record_part(2, h);
    if (rc == 0) rc = put_values(2, r.values, h);
    if (rc == 0) rc = record_op(2, &owner, h, 'A');
    if (rc != 0) return rc;
    std::map<int, std::pair<int32_t, int32_t>> ends;   // line file -> first, last
    for (const DemoRecord& line : r.lines) {
      failed = "the line of line " + std::to_string(line.line);
      // A line file met for the first time starts with the pair 0, 0, and last = 0 tells
      // append_line that there is no predecessor. Adding records 3 and 4 gives 3, 3 and then 3, 4.
      auto& [first, last] = ends[line.file];
      int32_t added = 0;
      rc = append_line(files, dict, line, r.file, owner, last, added);
      if (rc != 0) return rc;
      if (first == 0) first = added;
      last = added;
    }
    if (ends.empty()) continue;
    failed = "the record of line " + std::to_string(r.line);
    // The chain ends are known only after the lines are added, so the owner is read again and
    // stored a second time with them.
    rc = record_op(2, &owner, h, 'G');
    for (const auto& [line_file, range] : ends) {
      const ChainDef* chain = chain_of(dict, line_file, r.file);
      if (rc == 0) rc = put_int32(chain->first_field, range.first, h);
      if (rc == 0) rc = put_int32(chain->last_field, range.second, h);
    }
    if (rc == 0) rc = record_op(2, &owner, h, 'P');
    if (rc != 0) return rc;
  }
  failed.clear();
  return 0;
}

bool parse_data_file_name(const std::string& path, std::string& application, std::string& company,
                          int& file) {
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  std::string name = path.substr(path.find_last_of('/') + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Four characters of application, two of company, two digits and the extension make 12.
  // "data/qpay0107.dat" gives QPAY, 01 and 7; a dictionary name ending in FR.DAT fails the digit
  // test. The outputs are untouched on failure.
  if (name.size() != 12 || name.compare(8, 4, ".DAT") != 0 || !std::isdigit(static_cast<unsigned char>(name[6])) ||
      !std::isdigit(static_cast<unsigned char>(name[7])))
    return false;
  application = name.substr(0, 4);
  company = name.substr(4, 2);
  file = std::stoi(name.substr(6, 2));
  return true;
}

std::map<int, int> data_field_offsets(const FileDef& file) {
  std::map<int, int> out;
  int offset = 0;
  for (const FieldDef& d : file.fields)
    if (d.part == 2) {
      // Fields of other parts take no room here. Data fields of widths 4, 2 and 6 start at 0, 4
      // and 6.
      out[d.number] = offset;
      offset += d.width;
    }
  return out;
}

std::string record_key(const Dictionary& dict, const IndexDef& index, const std::string& record,
                       int32_t number) {
  const FileDef& data = *dict.file(index.data_file);
  std::map<int, int> offsets = data_field_offsets(data);
  std::string key;
  // The fields are joined in the index's order, not the record's. The record number follows as
  // four big-endian bytes, 5 as 00 00 00 05, which keeps keys with equal fields distinct and in
  // record order.
  for (int f : index.fields) key += record.substr(offsets[f], dict.field(data.number, 2, f)->width);
  std::string n(4, '\0');
  put_be32(n.data(), number);
  return key + n;
}
