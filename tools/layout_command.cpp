// Print layouts into an installation: the default copy QPAY00PL.DAT (AFILES), written by
// `init` and by `qpay-admin layout`, and a company's own copy QPAYnnPL.DAT (AUSER), which
// the list programs of that company use instead of the default.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/admin.h"
#include "tools/file_writer.h"
#include "report/print_layout.h"
#include "tools/layout_source.h"

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: qpay-admin layout [--company NN] [--dir DIR] [--data SOURCES] [FILE.lay ...]\n"
    "  Compiles print-layout sources (all of SOURCES/layouts/*.lay when no FILE is given) into\n"
    "  the installation's default print layouts (AFILES/QPAY00PL.DAT), or with --company NN\n"
    "  into company NN's own copy (AUSER/QPAYNNPL.DAT). A company copy replaces the default\n"
    "  for every list of that company, so give it the layouts of all lists; remove the file\n"
    "  to go back to the default. Errors name the source file and line.\n";

// Gives false, with `text` untouched, when the file cannot be opened.
bool read_text(const std::string& path, std::string* text) {
  std::ifstream in(path);
  if (!in) return false;
  std::stringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

}  // namespace

// Reads all sources, compiles them together and writes the result as one file. `output` is touched
// only after every source was read and compiled, so an error in any of them leaves the former
// layouts in use.
bool write_print_layouts(const Sources& src, const std::vector<std::string>& paths,
                         const std::string& output) {
  std::vector<std::string> files = paths;
  if (files.empty()) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(src.directory + "layouts", ec))
      if (entry.path().extension() == ".lay") files.push_back(entry.path().string());
    // A directory is listed in no fixed order. Sorting makes the sources, and with them the
    // messages, come in the same order on each run; files named by the caller keep their given
    // order.
    std::sort(files.begin(), files.end());
  }
  std::vector<LayoutSource> sources;
  for (const std::string& path : files) {
    LayoutSource source{path, {}};
    if (!read_text(path, &source.text)) {
      std::cerr << path << ": cannot be read\n";
      return false;
    }
    sources.push_back(source);
  }
  std::vector<std::string> records, errors;
  // The compiler collects its errors, so all of them are shown in one run.
  if (!compile_layout_sources(sources, dictionary_lookup(src), &records, &errors)) {
    for (const std::string& e : errors) std::cerr << e << "\n";
    return false;
  }
  const int16_t rc = write_sorted_file(output, kLayoutRecordLength, records);
  if (rc != 0) {
    std::cerr << "qpay-admin: cannot write " << output << ": " << result_text(rc) << "\n";
    return false;
  }
  return true;
}

// Gives 0 when the file is written, 1 for a failure and 2 for wrong usage.
int command_layout(Args args) {
  if (asked_for_help(args, kUsage)) return 0;
  std::string dir, data, company;
  take_option(args, "--dir", &dir);
  take_option(args, "--data", &data);
  take_option(args, "--company", &company);
  // After the options are taken out, the rest are source files. One with a leading '-' is an
  // unknown option.
  for (const std::string& a : args)
    if (a.empty() || a[0] == '-') {
      std::cerr << kUsage;
      return 2;
    }
  const bool company_copy = !company.empty();
  // 00 is refused because that number marks the default copy. The casts are needed since isalnum
  // is undefined for negative char values.
  if (company_copy && (company.size() != 2 || !std::isalnum(static_cast<unsigned char>(company[0])) ||
                       !std::isalnum(static_cast<unsigned char>(company[1])) || company == "00")) {
    std::cerr << "qpay-admin: a company number is two letters or digits, not 00\n";
    return 2;
  }
  if (!select_installation(dir)) return 1;
  quiet_runtime();
  Sources src;
  if (!load_company_sources(sources_directory(data), src)) return 1;
  const char* directory = std::getenv(company_copy ? "AUSER" : "AFILES");
  // The directory is joined as it stands, so the variable must end in '/': with AUSER
  // "/srv/q/user/" and company 07 the output is "/srv/q/user/QPAY07PL.DAT".
  const std::string output = std::string(directory ? directory : "") +
                             (company_copy ? "QPAY" + company + "PL.DAT" : std::string("QPAY00PL.DAT"));
  // With no file named, `args` is empty and write_print_layouts takes all of the sources' layouts.
  return write_print_layouts(src, args, output) ? 0 : 1;
}
