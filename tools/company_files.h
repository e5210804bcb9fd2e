// A company's files of one application: created from its dictionary and definition, opened
// through the run-time's file list, and filled through its record operations, so that
// headers, free slots, key indexes and line chains are kept by the same code as in the
// programs.
#pragma once
#include <array>
#include <map>
#include <cstdint>
#include <string>
#include <vector>

#include "records/dictionary.h"
#include "tools/company_source.h"
#include "tools/demo_source.h"
#include "tools/dictionary_source.h"

// The company's dictionary "%s%4s%2sFR.DAT" and data file names, from AUSER and the path table.
std::string user_directory();
std::string dictionary_path(const std::string& application, const std::string& company);
std::string company_data_path(const std::string& application, const std::string& company);
// The data file of `file` in the directory of its path index; "" with `result` set when the
// path table has no entry.
std::string data_file_path(const std::string& application, const std::string& company,
                           const FileDef& file, int16_t* result = nullptr);

// Writes the dictionary, every data file (capacity free slots; the company's capacity
// overrides the dictionary's default) and every key index (empty, with nodes for the data
// file's capacity), puts the header settings, adds the demo records when `demo` is given,
// and last writes the company data file, whose presence makes the company exist. Gives 0, or
// the first failure's result with `failed` naming the file or the records (diag holding the
// settings' errors) after removing every file it wrote: a company that could not be added
// leaves nothing behind.
int16_t create_company(const Dictionary& dict, const CompanyDef& company, const std::vector<DemoRecord>* demo,
                       std::string& failed, Diagnostics& diag);

struct CompanyFiles {
  std::string application, company;
  std::vector<FileListEntry> list;
  std::array<int16_t, 100> handles{};
  // Opens every file of the dictionary, shared, or deny-all when `exclusive` (a company
  // being built, which no station may use meanwhile: its transfers and locks then need no
  // system call for other stations). Gives 0, or the result of the failed open with
  // `failed` naming the file.
  int16_t open(const Dictionary& dict, const std::string& application, const std::string& company,
               std::string& failed, bool exclusive = false);
  int16_t handle(int file) const { return file > 0 && file < 100 ? handles[file] : -1; }
  void close();
  ~CompanyFiles() { close(); }
};

// Puts the settings into the header records (part 1, record 0) of their files.
int16_t write_header_settings(CompanyFiles& files, const Dictionary& dict,
                              const std::vector<HeaderSetting>& settings, Diagnostics& diag);
// Adds the records with record_op 'A' (which enters their keys) and links their lines into
// the owners' chains in the order given. Gives 0 or the first failure's result, with
// `failed` saying which record.
int16_t write_demo_records(CompanyFiles& files, const Dictionary& dict,
                           const std::vector<DemoRecord>& records, std::string& failed);

// The parts of a data or index file's name "AAAACCNN.DAT": application, company and file
// number. False when the name has another form.
bool parse_data_file_name(const std::string& path, std::string& application, std::string& company,
                          int& file);
// The byte offset of each data-part field of a file, by field number (the layout the file
// list builds: fields one after another from byte 0).
std::map<int, int> data_field_offsets(const FileDef& file);
// The key of a record for an index, built from the record's bytes as build_key builds it.
std::string record_key(const Dictionary& dict, const IndexDef& index, const std::string& record,
                       int32_t number);
