// Compiling the shared system files, or taking the compiled ones the package carries.
#include "tools/shared_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "records/message.h"
#include "screen/help.h"
#include "tools/file_writer.h"
#include "tools/install_layout.h"
#include "tools/screen_source.h"

namespace fs = std::filesystem;

namespace {

// Produces the five system files of an installation in one directory, either by compiling them
// from loaded sources or by copying a ready-made set. Installing first asks whether the set beside
// the installed sources is complete and no older than those sources; if not, it falls back to the
// routine the compile command uses. Both ways go file by file and stop at the first failure, so
// files written before it stay in the directory. Paths are joined by plain concatenation, so
// directory names must arrive with their final '/'.
const char* const kUsage =
    "usage: qpay-admin compile DIR [--data SOURCES]\n"
    "  Compiles the shared system files of an installation's files/ directory (AFILES) into\n"
    "  DIR: the message file UTMESSAG.DAT, the help files UTILHELP.DAT and QPAYHELP.DAT, the\n"
    "  screen formats QPAYSCFM.DAT and the default print layouts QPAY00PL.DAT. The package\n"
    "  carries them compiled in share/qpay/files/.\n";

// The freshness check and the copying both walk this list, but compile_shared_files spells out its
// outputs itself, so a new file has to be added in both places. A name listed here without a
// compiled file beside the sources makes each install compile anew.
const char* const kSharedFiles[] = {"UTMESSAG.DAT", "UTILHELP.DAT", "QPAYHELP.DAT", "QPAYSCFM.DAT",
                                    "QPAY00PL.DAT"};

// Gives false in every case, so a caller can print and return in one statement.
bool fail(const std::string& what, int result, const std::string& file) {
  std::cerr << "qpay-admin: " << what << ": " << file << ": " << result_text(result) << "\n";
  return false;
}

// Compiles data/screens/*.scr (in name order) against the dictionaries into `output`.
bool write_screen_formats(const Sources& src, const std::string& output) {
  std::vector<fs::path> paths;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(src.directory + "screens", ec))
    if (entry.path().extension() == ".scr") paths.push_back(entry.path());
  // A directory iterator promises no order; sorting hands the sources to the compiler in the same
  // order on each run.
  std::sort(paths.begin(), paths.end());
  std::vector<ScreenSource> sources;
  for (const fs::path& path : paths) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    sources.push_back({path.string(), text.str()});
  }
  std::vector<std::string> errors;
  if (compile_screen_sources(sources, dictionary_lookup(src), output.c_str(), &errors)) return true;
  for (const std::string& e : errors) std::cerr << e << "\n";
  return false;
}

// The newest modification time among the files below `directory`.
fs::file_time_type newest_below(const std::string& directory) {
  // Starting from the smallest time lets the first file found replace it, and a tree without files
  // counts as older than any compiled file.
  fs::file_time_type newest = fs::file_time_type::min();
  std::error_code ec;
  // The forms taking an error code keep a directory problem from throwing; an error ends the walk.
  for (auto i = fs::recursive_directory_iterator(directory, ec); !ec && i != fs::recursive_directory_iterator();
       i.increment(ec)) {
    if (i->is_regular_file(ec)) newest = std::max(newest, i->last_write_time(ec));
  }
  return newest;
}

// The compiled files beside the installed sources, when `src` are those sources and no source
// is newer than any of them: the directory with its final '/', else "".
std::string current_compiled_files(const Sources& src) {
  const std::string share = installed_share();
  std::error_code ec;
  // Compares the directories themselves, not their spelling, so another path or a link to the
  // installed data still matches, while sources kept elsewhere are compiled.
  if (share.empty() || !fs::equivalent(src.directory, share + "data", ec)) return "";
  const std::string compiled = share + "files/";
  const fs::file_time_type sources = newest_below(src.directory);
  for (const char* name : kSharedFiles) {
    const fs::file_time_type made = fs::last_write_time(compiled + name, ec);
    // One missing or older file rejects the whole set: with the newest source at 10:05, four files
    // made at 10:10 and one at 10:00 still give "". Equal times count as current.
    if (ec || made < sources) return "";
  }
  return compiled;
}

}  // namespace

bool compile_shared_files(const Sources& src, const std::string& directory) {
  const std::string messages = directory + "UTMESSAG.DAT";
  int16_t rc = write_sorted_file(messages, kMessageRecordLength, message_records(src.messages));
  if (rc != 0) return fail("cannot write the message file", rc, messages);
  const std::string utility_help = directory + "UTILHELP.DAT";
  rc = write_sorted_file(utility_help, kHelpRecordLength, help_records(src.utility_help));
  if (rc != 0) return fail("cannot write a help file", rc, utility_help);
  const std::string application_help = directory + "QPAYHELP.DAT";
  rc = write_sorted_file(application_help, kHelpRecordLength, help_records(src.application_help));
  if (rc != 0) return fail("cannot write a help file", rc, application_help);
  // The layouts are written only once the screen formats have compiled, because && stops at the
  // first false.
  return write_screen_formats(src, directory + "QPAYSCFM.DAT") &&
         write_print_layouts(src, {}, directory + "QPAY00PL.DAT");
}

bool install_shared_files(const Sources& src, const std::string& directory) {
  const std::string compiled = current_compiled_files(src);
  if (compiled.empty()) return compile_shared_files(src, directory);
  for (const char* name : kSharedFiles) {
    const int16_t rc = copy_whole_file(compiled + name, directory + name);
    if (rc != 0) return fail("cannot copy", rc, compiled + name);
  }
  return true;
}

int command_compile(Args args) {
  if (asked_for_help(args, kUsage)) return 0;
  std::string data;
  take_option(args, "--data", &data);
  // Exactly one argument must remain. One that still starts with '-' is taken for an unknown
  // option, not a directory; such usage mistakes end with 2, later failures with 1.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    std::cerr << kUsage;
    return 2;
  }
  std::string directory = args[0].back() == '/' ? args[0] : args[0] + "/";
  std::error_code ec;
  fs::create_directories(directory, ec);
  // The error code is tested and not the return value, since create_directories also gives false
  // when the directory already exists.
  if (ec) {
    std::cerr << "qpay-admin: cannot create " << directory << ": " << ec.message() << "\n";
    return 1;
  }
  Sources src;
  if (!load_sources(sources_directory(data), false, src)) return 1;
  quiet_runtime();
  return compile_shared_files(src, directory) ? 0 : 1;
}
