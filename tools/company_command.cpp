// `qpay-admin company add NN "Name"` and `qpay-admin company auth NN FUNCTION CODE`.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "core/app_state.h"
#include "tools/admin.h"
#include "tools/company_files.h"
#include "tools/file_writer.h"

namespace {

const char* const kUsage =
    "usage: qpay-admin company add NN \"Name\" [--application APP] [--capacity FILE=N ...] [--dir DIR]\n"
    "       qpay-admin company auth NN FUNCTION CODE [--application APP] [--dir DIR]\n"
    "  add: a new company NN (two letters or digits, not 00) of APP (default QPAY) from the\n"
    "       application's template in companies.company, with empty data files.\n"
    "  auth: the authorization code (1..32767; 0 removes it) of FUNCTION: a program number\n"
    "       1..99 or clear, purge, delete, reprint, system-manager.\n";

// The casts matter: isalnum is undefined for negative values, which a plain char above 0x7F can
// have.
bool valid_company(const std::string& n) {
  return n.size() == 2 && std::isalnum(static_cast<unsigned char>(n[0])) &&
         std::isalnum(static_cast<unsigned char>(n[1])) && n != "00";
}

// Gives 2 for unusable arguments and 1 when the work itself fails. Each argument check comes
// before create_company, so a refused command creates nothing.
int add(Args& args, const std::string& app, const std::string& data) {
  std::vector<std::string> capacities;
  std::string c;
  while (take_option(args, "--capacity", &c)) capacities.push_back(c);
  // With the options taken out, exactly the subcommand, the number and the name remain.
  if (args.size() != 3 || !valid_company(args[1])) {
    std::cerr << kUsage;
    return 2;
  }
  Sources src;
  if (!load_sources(sources_directory(data), false, src)) return 1;
  const CompanyDef* t = src.companies.find_template(app);
  if (!t || !src.dictionary_of(*t)) {
    std::cerr << "qpay-admin: companies.company has no template for " << app << "\n";
    return 1;
  }
  // A copy, so the template in `src` stays as loaded; what is not overwritten below passes to the
  // new company.
  CompanyDef company = *t;
  company.number = args[1];
  company.name = args[2];
  for (const std::string& spec : capacities) {
    size_t eq = spec.find('=');
    // A spec without '=' yields file 0 and n 0, and n < 1 then refuses it. "12=500" sets
    // capacity[12] to 500, provided file 12 is of kind 'M'; when a file is given twice, the later
    // value wins.
    int file = eq == std::string::npos ? 0 : std::atoi(spec.substr(0, eq).c_str());
    long n = eq == std::string::npos ? 0 : std::atol(spec.substr(eq + 1).c_str());
    const FileDef* f = src.dictionary_of(*t)->file(file);
    if (!f || f->kind != 'M' || n < 1) {
      std::cerr << "qpay-admin: --capacity FILE=N needs a data file of " << app << " and N >= 1, not " << spec << "\n";
      return 2;
    }
    company.capacity[file] = static_cast<int32_t>(n);
  }
  if (company.name.size() > 60) {
    std::cerr << "qpay-admin: a company name has at most 60 characters\n";
    return 2;
  }
  // The company data file alone decides whether the company exists.
  if (std::filesystem::exists(company_data_path(app, company.number))) {
    std::cerr << "qpay-admin: company " << app << company.number << " exists already\n";
    return 1;
  }
  const Dictionary& dict = *src.dictionary_of(*t);
  std::string failed;
  Diagnostics diag;
  const int16_t rc = create_company(dict, company, nullptr, failed, diag);
  // report stands first in the condition so that it receives the diagnostics even when rc is
  // nonzero.
  if (!report(diag) || rc != 0) {
    std::cerr << "qpay-admin: cannot create company " << app << company.number << ": " << failed << ": "
              << result_text(rc) << "\n";
    return 1;
  }
  std::cout << "company " << app << company.number << " added\n";
  return 0;
}

int auth(Args& args, const std::string& app) {
  char* end = nullptr;
  // With a wrong argument count nothing is parsed and `end` stays null; the size test must
  // therefore stay first in the condition below, ahead of *end.
  long code = args.size() == 4 ? std::strtol(args[3].c_str(), &end, 10) : -1;
  int n = args.size() == 4 ? authorization_number(args[2]) : -1;
  // *end refuses trailing text: "12x" stops at the x. Zero passes, since it removes the code.
  if (args.size() != 4 || !valid_company(args[1]) || n < 0 || *end || code < 0 || code > 32767) {
    std::cerr << kUsage;
    return 2;
  }
  std::string path = company_data_path(app, args[1]);
  std::vector<std::string> records;
  int16_t rc = read_all_records(path, kCompanyRecordLength, records);
  // Fewer than three records are turned into an error here, so that company_from_records is not
  // given a short list and the message below covers this case too.
  if (rc == 0 && records.size() < 3) rc = 5;
  if (rc == 0) {
    CompanyDef c = company_from_records(records);
    c.auth[n] = static_cast<uint16_t>(code);
    // Only the authorization record is built anew; the others go back as they were read, whether
    // or not CompanyDef carries all their bytes.
    records[kCompanyAuthorizationRecord] = company_records(c)[kCompanyAuthorizationRecord];
    rc = write_plain_records(path, kCompanyRecordLength, records);
  }
  if (rc != 0) {
    std::cerr << "qpay-admin: " << path << ": " << result_text(rc) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int command_company(Args args) {
  if (asked_for_help(args, kUsage)) return 0;
  std::string dir, data, app = "QPAY";
  // Options are taken out before args[0] is looked at, so they may also stand before the
  // subcommand. --capacity is left for add; given to auth, it spoils the argument count and brings
  // up the usage text.
  take_option(args, "--dir", &dir);
  take_option(args, "--data", &data);
  take_option(args, "--application", &app);
  if (args.empty() || (args[0] != "add" && args[0] != "auth")) {
    std::cerr << kUsage;
    return 2;
  }
  // Has to come before add and auth, which form the company's path from application and number
  // without naming a directory.
  if (!select_installation(dir)) return 1;
  quiet_runtime();
  return args[0] == "add" ? add(args, app, data) : auth(args, app);
}
