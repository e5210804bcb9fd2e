// What qpay-admin export and import work on: one payroll company of the installation with
// its files open through the run-time's file list, its payroll control values read, the CSV
// form of one of its files and the rules its program applies to that file's records.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "payroll/ledger_check.h"
#include "tools/admin.h"
#include "records/dictionary.h"
#include "tools/company_files.h"
#include "tools/csv_form.h"

struct RecordRules;

struct CsvCompany {
  Sources sources;
  const Dictionary* dict = nullptr;   // the payroll application's dictionary source
  int file = 0;
  CsvForm form;
  const RecordRules* rules = nullptr; // null: the file's program has no rules for import yet
  LedgerLink ledger;
  std::array<int16_t, 100> handles;
  std::vector<std::vector<FileListEntry>> lists;   // the file lists opened, kept to the end
  CsvCompany() { handles.fill(-1); }
  CsvCompany(const CsvCompany&) = delete;
  CsvCompany& operator=(const CsvCompany&) = delete;
  int16_t handle(int number) const { return number > 0 && number < 100 ? handles[number] : -1; }
  // Opens those of the files that are not open yet, shared, as one more file list. Gives 0,
  // or the failure with `failed` naming the file.
  int16_t open_files(std::vector<int> numbers, std::string& failed);
};

// The rules of the program that maintains `file`; null when there is none to apply.
const RecordRules* rules_of_file(int file);

// Opens payroll company `company` of the installation (--dir `dir`, else AUSER) for the file
// that `file_text` names, with the sources of `data`: the employee file (the payroll control
// values are read), the file, its key indexes and its line files. Gives false after printing
// what is wrong (no such company or file, an installation whose dictionary does not describe
// the file as the sources do, a file that cannot be opened).
bool open_csv_company(const std::string& dir, const std::string& data, const std::string& company,
                      const std::string& file_text, CsvCompany& out);
// The start of the file's program for its rules: its screen formats loaded, with the
// decimals of the company's classes of numbers and the limits the program sets; the files
// the rules consult opened (those its screens' rules name, those the rules name, the
// serialising file, the ledger link's files); the form's columns of texts the screens
// right-justify marked. Gives false after printing what fails.
bool prepare_rules(CsvCompany& c);

// Reads record `record` of the open file into area 2 (part 1: the header), waiting up to 10
// seconds while a station holds it (a clerk changing it). Gives 0 or the result.
int16_t read_record_waiting(int16_t part, int32_t record, int16_t handle);
