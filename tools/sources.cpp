// Loading every source of the data directory, and what all commands share.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "core/process.h"
#include "core/show_message.h"
#include "records/file_service.h"
#include "records/message.h"
#include "tools/admin.h"
#include "tools/install_layout.h"

namespace {

// One clear line instead of a missing file each, when there is no source directory at all.
bool sources_present(const std::string& directory) {
  std::error_code ec;
  // The error_code overload keeps an unreadable path from throwing, so a failed lookup counts as a
  // missing directory and ends in the same message.
  if (std::filesystem::is_directory(directory, ec)) return true;
  std::cerr << "qpay-admin: no data sources in " << directory
            << " (give --data DIR or set QPAY_SOURCES)\n";
  return false;
}

bool load(const std::string& path, std::vector<SourceLine>& lines, Diagnostics& diag) {
  return read_source(path, lines, diag);
}

void load_companies(const std::string& directory, Sources& out, Diagnostics& diag) {
  std::vector<SourceLine> lines;
  // The parser runs only when the file could be read. On a failed read out.companies stays as it
  // was, and load_dictionaries then works on whatever is in there.
  if (load(directory + "companies.company", lines, diag)) parse_companies(lines, out.companies, diag);
}

// The dictionaries the companies name (each once), checked against their capacities, and
// with `with_demo` the demo records they name.
void load_dictionaries(const std::string& directory, bool with_demo, Sources& out, Diagnostics& diag) {
  // Templates and companies go through the same checks, so both are gathered as pointers into
  // out.companies. Neither vector may grow while this list is in use, or the pointers would
  // dangle.
  std::vector<const CompanyDef*> all;
  for (const auto& t : out.companies.templates) all.push_back(&t);
  for (const auto& c : out.companies.companies) all.push_back(&c);
  for (const CompanyDef* c : all) {
    if (c->dictionary.empty()) {
      diag.error(directory + "companies.company", c->application + " has no dictionary");
      continue;
    }
    // Several companies may share one dictionary. The entry is created before the file is read, so
    // a dictionary that failed to load also counts as seen and is not read or reported again.
    if (out.dictionaries.count(c->dictionary)) continue;
    Dictionary& d = out.dictionaries[c->dictionary];
    // The application is compared only after a successful load, because a half-read dictionary
    // would add a misleading second error.
    if (load_dictionary(directory + c->dictionary, d, diag) && d.application != c->application)
      diag.error(directory + c->dictionary, "the dictionary is of " + d.application + ", not " + c->application);
  }
  std::vector<SourceLine> lines;
  for (const CompanyDef* c : all) {
    // This is a second pass because the capacity and demo checks need the dictionaries loaded
    // above. A null here means the company named none, which the first pass has already reported.
    const Dictionary* d = out.dictionary_of(*c);
    if (!d) continue;
    for (const auto& [file, capacity] : c->capacity) {
      const FileDef* f = d->file(file);
      if (!f || f->kind != 'M')
        diag.error(directory + "companies.company", "capacity of file " + std::to_string(file) +
                                                        ", which is not a data file of " + c->application);
    }
    // A demo file shared by several companies is parsed once, with the dictionary of the first
    // company that names it.
    if (!with_demo || c->demo.empty() || out.demos.count(c->demo)) continue;
    lines.clear();
    if (load(directory + c->demo, lines, diag)) parse_demo(lines, *d, out.demos[c->demo], diag);
  }
}

}  // namespace

// Returns a pointer into the map, or null when the company's dictionary was not loaded. The
// pointer is good only as long as this Sources object and its entry exist.
const Dictionary* Sources::dictionary_of(const CompanyDef& c) const {
  auto i = dictionaries.find(c.dictionary);
  return i == dictionaries.end() ? nullptr : &i->second;
}

// The option wins over QPAY_SOURCES, and that over the installed data directory; an empty value
// counts as not given. The result ends in '/', which callers rely on when they append a file name
// directly.
std::string sources_directory(const std::string& option) {
  std::string d = option;
  if (d.empty() && std::getenv("QPAY_SOURCES")) d = std::getenv("QPAY_SOURCES");
  if (d.empty()) d = installed_share() + "data";
  // By now d cannot be empty, since the last fallback adds "data", so back() has a character to
  // look at.
  if (d.back() != '/') d += '/';
  return d;
}

// Prints all collected errors at once, so that one run shows every problem found in the sources,
// and returns true only when diag is ok.
bool report(const Diagnostics& diag) {
  for (const std::string& e : diag.errors) std::cerr << e << "\n";
  return diag.ok();
}

// Errors do not stop the loading: each file is tried, and the result is decided at the end by
// report. Only a missing directory returns early. After false, out may be partly filled.
bool load_sources(const std::string& directory, bool with_demo, Sources& out) {
  if (!sources_present(directory)) return false;
  Diagnostics diag;
  out.directory = directory;
  std::vector<SourceLine> lines;
  if (load(directory + "messages.msg", lines, diag)) parse_messages(lines, out.messages, diag);
  // One buffer serves all the files, so it is emptied between reads to keep the lines of one
  // source away from the parser of the next.
  lines.clear();
  if (load(directory + "help/utilhelp.help", lines, diag)) parse_help(lines, out.utility_help, diag);
  lines.clear();
  if (load(directory + "help/qpayhelp.help", lines, diag)) parse_help(lines, out.application_help, diag);
  lines.clear();
  if (load(directory + "stations.stn", lines, diag)) parse_stations(lines, out.stations, diag);
  lines.clear();
  if (load(directory + "installation.txt", lines, diag)) parse_install_plan(lines, out.plan, diag);
  load_companies(directory, out, diag);
  // The plan refers to stations and printers by id, so this check has to wait until both
  // stations.stn and installation.txt have been parsed.
  for (const auto& [n, id] : out.plan.stations)
    if (!out.stations.station(id)) diag.error(directory + "installation.txt", "no station definition \"" + id + "\"");
  for (const auto& [n, id] : out.plan.printers)
    if (!out.stations.printer(id)) diag.error(directory + "installation.txt", "no printer definition \"" + id + "\"");
  // Must come after load_companies, because the dictionaries and demos to read are those the
  // companies name.
  load_dictionaries(directory, with_demo, out, diag);
  return report(diag);
}

// The smaller load for commands that need only companies and dictionaries: messages, help,
// stations, plan and demos in out are left untouched.
bool load_company_sources(const std::string& directory, Sources& out) {
  if (!sources_present(directory)) return false;
  Diagnostics diag;
  out.directory = directory;
  load_companies(directory, out, diag);
  load_dictionaries(directory, false, out, diag);
  return report(diag);
}

// Removes the first occurrence of the option from args, so that what remains in the end is the
// positional arguments. A null value marks a plain flag. If the value is missing, the option stays
// in args and false is returned, which a later count of the arguments can catch.
bool take_option(Args& args, const std::string& name, std::string* value) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != name) continue;
    if (value) {
      if (i + 1 >= args.size()) return false;
      *value = args[i + 1];
      // Option and value go together: "--dir X 5" becomes "5".
      args.erase(args.begin() + i, args.begin() + i + 2);
    } else {
      args.erase(args.begin() + i);
    }
    return true;
  }
  return false;
}

bool asked_for_help(Args& args, const char* usage) {
  if (!take_option(args, "--help", nullptr)) return false;
  std::cout << usage;
  return true;
}

bool select_installation(const std::string& dir_option) {
  namespace fs = std::filesystem;
  if (!dir_option.empty()) {
    std::error_code ec;
    // The path is made absolute so that the variables set below still point to the same place if
    // the working directory changes.
    fs::path root = fs::absolute(dir_option, ec);
    if (ec || !fs::is_directory(root / "user")) {
      std::cerr << "qpay-admin: " << dir_option << " is not an installation (it has no user directory)\n";
      return false;
    }
    // The last argument makes --dir override values already in the environment. The trailing '/'
    // is needed because file names are appended to the directory as they are.
    setenv("AUSER", ((root / "user").string() + "/").c_str(), 1);
    setenv("AFILES", ((root / "files").string() + "/").c_str(), 1);
    return true;
  }
  if (!std::getenv("AUSER")) {
    std::cerr << "qpay-admin: no installation: set AUSER (source the installation's env.sh) or give --dir DIR\n";
    return false;
  }
  return true;
}

void quiet_runtime() {
  message_hold = 1;
  unknown_errors_without_key();
  set_fatal_status(1);
}

// The sign is ignored for the lookup but kept in the number: -4 gives "result -4 (disk full)". A
// code without an entry, such as 3, gives just "result 3".
std::string result_text(int result) {
  static const std::map<int, const char*> words = {
      {1, "file not found"}, {2, "file already exists"}, {4, "disk full"},
      {5, "short transfer"}, {6, "locked by another station"}, {7, "access denied, file in use"},
      {9, "invalid drive or path"}, {11, "unclassified error"}, {12, "invalid handle"},
      {13, "too many open files"}, {31, "file full"}, {32, "index damaged or too high"},
      {35, "no such field"}, {36, "no record buffer"}, {37, "file not in the dictionary"},
      {38, "unusable dictionary description"}, {39, "no path table entry"}};
  auto w = words.find(result < 0 ? -result : result);
  return "result " + std::to_string(result) + (w != words.end() ? std::string(" (") + w->second + ")" : "");
}

DictionaryLookup dictionary_lookup(const Sources& src) {
  // The lambda holds src by reference, so the Sources object must outlive the returned lookup. If
  // a dictionary of the application lacks the field, the search goes on to the next one; when none
  // has it, type and length stay unwritten.
  return [&src](const std::string& application, int file, int part, int field, char* type, int* length) {
    for (const auto& [name, dict] : src.dictionaries) {
      if (dict.application != application) continue;
      if (const FieldDef* f = dict.field(file, part, field)) {
        *type = f->type;
        *length = f->width;
        return true;
      }
    }
    return false;
  };
}
