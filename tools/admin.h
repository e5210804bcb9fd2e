// The administration tool qpay-admin: its commands, the sources it compiles and the
// installation it acts on. Every command gives the process's exit status (0 success).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tools/company_source.h"
#include "tools/demo_source.h"
#include "tools/dictionary_source.h"
#include "tools/help_source.h"
#include "tools/message_source.h"
#include "tools/screen_source.h"
#include "tools/station_source.h"

using Args = std::vector<std::string>;

// Every source of the data directory, parsed and checked.
struct Sources {
  std::string directory;   // ends in '/'
  std::vector<MessageDef> messages;
  std::vector<HelpText> utility_help, application_help;
  StationSources stations;
  InstallPlan plan;
  CompanySources companies;
  std::map<std::string, Dictionary> dictionaries;              // by dictionary source file
  std::map<std::string, std::vector<DemoRecord>> demos;        // by demo source file
  const Dictionary* dictionary_of(const CompanyDef& c) const;
};

// The data directory: --data DIR, else $QPAY_SOURCES, else share/qpay/data/ of the tool's
// own installation.
std::string sources_directory(const std::string& option);
// Loads every source; prints each error as file:line: message to stderr; false on any.
bool load_sources(const std::string& directory, bool with_demo, Sources& out);
// Loads only the companies and the dictionaries they name (what a file check needs), as
// load_sources; the other members of `out` stay empty.
bool load_company_sources(const std::string& directory, Sources& out);
// The dictionaries' answer to the screen and layout compilers: a field's type and length.
DictionaryLookup dictionary_lookup(const Sources& src);
// Compiles the print-layout sources `paths` (all of the data directory's layouts/*.lay when
// empty, in name order) into the print layout file `output`; prints each error as
// file:line: message to stderr. Gives true when the file was written.
bool write_print_layouts(const Sources& src, const std::vector<std::string>& paths,
                         const std::string& output);
// Prints the collected errors; gives false when there were any.
bool report(const Diagnostics& diag);

// The installation a command acts on: --dir DIR (whose user/ and files/ directories are
// used), else AUSER and AFILES as set. Gives false with a message when there is none.
bool select_installation(const std::string& dir_option);
// Removes "--name VALUE" (or "--name" when `value` is null) from args; true when found.
bool take_option(Args& args, const std::string& name, std::string* value);
// True, the command's usage printed, when args hold --help (which is taken out).
bool asked_for_help(Args& args, const char* usage);
// Stops the run-time from showing messages on the console (it would wait for a key) and
// from waiting for a key after an unclassified failure's report, and makes its fatal end
// exit with status 1; the tool reports results itself.
void quiet_runtime();
// A result code in words: "result 7 (access denied ...)".
std::string result_text(int result);

int command_init(Args args);
int command_station(Args args);
int command_printer(Args args);
int command_layout(Args args);
int command_company(Args args);
int command_path(Args args);
int command_dump(Args args);
int command_check(Args args);
int command_reindex(Args args);
int command_compile(Args args);
int command_export(Args args);
int command_import(Args args);
