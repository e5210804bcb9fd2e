// Company definitions (data/companies.company) and the company data file "%s%4s%2sDS.DAT";
// the installation plan (data/installation.txt): path table, stations and printers.
//
// Company data file, 216-byte records addressed directly:
//   record 0   offset 0 company number (2), 3 name (zero-terminated), 189 product title
//   record 1   byte n: program n's path table index, 0 = not available
//   record 2   108 big-endian words: authorization of program n (1..99) or function
//              100 Clear, 101 Purge, 102 Delete, 103 Reprint, 104 System Manager; 0 none
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shell/company.h"
#include "tools/field_value.h"
#include "tools/source_text.h"

constexpr int kPrograms = kCompanyPrograms, kAuthorizations = kCompanyAuthorizations;

struct HeaderSetting {
  int file = 0;
  FieldSetting value;
};

struct CompanyDef {
  std::string application;
  std::string number;         // empty for a template
  std::string name, title;
  std::array<uint8_t, kPrograms> programs{};
  std::array<uint16_t, kAuthorizations> auth{};
  std::string dictionary;     // source file, relative to the data directory
  std::string demo;
  std::map<int, int32_t> capacity;
  std::vector<HeaderSetting> header;
};

struct CompanySources {
  std::vector<CompanyDef> templates;
  std::vector<CompanyDef> companies;
  const CompanyDef* find_template(const std::string& application) const;
};

bool parse_companies(const std::vector<SourceLine>& lines, CompanySources& out, Diagnostics& diag);
// "clear", "purge", "delete", "reprint", "system-manager" or a program number 1..99 to its
// word number; -1 when unknown.
int authorization_number(const std::string& name);
const char* authorization_name(int number);   // "delete", ... or "" for programs

std::vector<std::string> company_records(const CompanyDef& c);
CompanyDef company_from_records(const std::vector<std::string>& records);
std::string company_source_text(const CompanyDef& c);

struct InstallPlan {
  std::map<int, std::string> paths;       // "programs" or a directory relative to the root
  std::map<int, std::string> stations;    // station number -> definition name
  std::map<int, std::string> printers;    // printer number -> definition name
};
bool parse_install_plan(const std::vector<SourceLine>& lines, InstallPlan& out, Diagnostics& diag);
