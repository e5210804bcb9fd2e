// `qpay-admin init DIR [--demo] [--force]`: a complete installation, built in a temporary
// directory beside DIR and renamed into place, so that DIR is either the old installation or
// a whole new one, never half of one.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "records/message.h"
#include "screen/help.h"
#include "tools/admin.h"
#include "tools/company_files.h"
#include "tools/file_writer.h"
#include "tools/screen_source.h"
#include "tools/system_files.h"

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: qpay-admin init DIR [--demo] [--force] [--data SOURCES] [--progs BINDIR]\n"
    "  Builds a complete installation in DIR: user/ (system tables, companies, dictionaries),\n"
    "  files/ (messages, help), data/ (the companies' data files) and env.sh, which sets\n"
    "  AUSER, AFILES, APROGS and ADATA. --demo fills the demo companies with their records.\n"
    "  An existing installation is replaced only with --force. BINDIR (default: the directory\n"
    "  of qpay-admin) holds the executables and becomes path table entry \"programs\".\n";

std::string with_slash(std::string s) { return s.empty() || s.back() == '/' ? s : s + "/"; }

std::string program_directory(const std::string& option) {
  if (!option.empty()) return with_slash(fs::absolute(option).string());
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : with_slash(self.parent_path().string());
}

// The path table's entries, for the build (relative to the temporary root) and for use.
std::map<int, std::string> path_entries(const InstallPlan& plan, const std::string& root,
                                        const std::string& programs) {
  std::map<int, std::string> out;
  for (const auto& [n, dir] : plan.paths) out[n] = dir == "programs" ? programs : with_slash(root + dir);
  return out;
}

// Compiles data/screens/*.scr (in name order) against the dictionaries into QPAYSCFM.DAT.
bool write_screen_formats(const Sources& src) {
  std::vector<fs::path> paths;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(src.directory + "screens", ec))
    if (entry.path().extension() == ".scr") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<ScreenSource> sources;
  for (const fs::path& path : paths) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    sources.push_back({path.string(), text.str()});
  }
  std::vector<std::string> errors;
  if (compile_screen_sources(sources, dictionary_lookup(src), "files/QPAYSCFM.DAT", &errors)) return true;
  for (const std::string& e : errors) std::cerr << e << "\n";
  return false;
}

bool fail(const std::string& what, int result, const std::string& file) {
  std::cerr << "qpay-admin: " << what << ": " << file << ": " << result_text(result) << "\n";
  return false;
}

// Writes everything into the current directory's user/, files/ and data directories.
bool build(const Sources& src, bool demo, const std::map<int, std::string>& build_paths) {
  int16_t rc = write_sorted_file("files/UTMESSAG.DAT", kMessageRecordLength, message_records(src.messages));
  if (rc != 0) return fail("cannot write the message file", rc, "files/UTMESSAG.DAT");
  rc = write_sorted_file("files/UTILHELP.DAT", kHelpRecordLength, help_records(src.utility_help));
  if (rc != 0) return fail("cannot write a help file", rc, "files/UTILHELP.DAT");
  rc = write_sorted_file("files/QPAYHELP.DAT", kHelpRecordLength, help_records(src.application_help));
  if (rc != 0) return fail("cannot write a help file", rc, "files/QPAYHELP.DAT");
  if (!write_screen_formats(src)) return false;
  if (!write_print_layouts(src, {}, kDefaultLayoutFile)) return false;
  std::map<int, std::string> config;
  for (const auto& [n, id] : src.plan.stations) config[station_config_record(n)] = make_station_record(*src.stations.station(id));
  for (const auto& [p, id] : src.plan.printers) config[printer_config_record(p)] = make_printer_record(*src.stations.printer(id));
  if ((rc = write_config(config)) != 0) return fail("cannot write the configuration", rc, config_path());
  std::map<std::string, std::string> chosen;
  for (const CompanyDef& c : src.companies.companies)
    if (!chosen.count(c.application)) chosen[c.application] = c.number;
  if ((rc = write_application_table(chosen)) != 0)
    return fail("cannot write the application table", rc, application_table_path());
  if ((rc = write_path_table(build_paths)) != 0) return fail("cannot write the path table", rc, path_table_path());
  for (const CompanyDef& c : src.companies.companies) {
    const Dictionary& dict = *src.dictionary_of(c);
    std::string failed;
    if ((rc = create_company(dict, c, failed)) != 0) return fail("cannot create company " + c.application + c.number, rc, failed);
    CompanyFiles files;
    if ((rc = files.open(dict, c.application, c.number, failed)) != 0)
      return fail("cannot open the files of " + c.application + c.number, rc, failed);
    Diagnostics diag;
    rc = write_header_settings(files, dict, c.header, diag);
    if (!report(diag)) return false;
    if (rc != 0) return fail("cannot write the header records of " + c.application + c.number, rc, "");
    if (demo && !c.demo.empty() &&
        (rc = write_demo_records(files, dict, src.demos.at(c.demo), failed)) != 0)
      return fail("cannot write the demo records of " + c.application + c.number + " (" + failed + ")", rc,
                  src.directory + c.demo);
  }
  return true;
}

bool write_environment(const fs::path& where, const fs::path& root, const std::string& programs,
                       const std::string& data) {
  std::ofstream env(where / "env.sh");
  env << "# Source this file (. env.sh) to work with this installation.\n"
      << "export AUSER='" << (root / "user").string() << "/'\n"
      << "export AFILES='" << (root / "files").string() << "/'\n"
      << "export APROGS='" << programs << "'\n"
      << "export ADATA='" << data << "'\n";
  return static_cast<bool>(env);
}

}  // namespace

int command_init(Args args) {
  std::string data_option, progs_option;
  bool demo = take_option(args, "--demo", nullptr);
  bool force = take_option(args, "--force", nullptr);
  if (take_option(args, "--help", nullptr)) {
    std::cout << kUsage;
    return 0;
  }
  take_option(args, "--data", &data_option);
  take_option(args, "--progs", &progs_option);
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    std::cerr << kUsage;
    return 2;
  }
  fs::path root = fs::absolute(args[0]).lexically_normal();
  if (root.filename().empty()) root = root.parent_path();
  std::error_code ec;
  if (fs::exists(root, ec) && !(fs::is_directory(root, ec) && fs::is_empty(root, ec)) && !force) {
    std::cerr << "qpay-admin: " << root.string() << " already exists; use --force to replace it\n";
    return 1;
  }
  Sources src;
  if (!load_sources(sources_directory(data_option), demo, src)) return 1;
  std::string programs = program_directory(progs_option);
  std::map<int, std::string> final_paths = path_entries(src.plan, root.string() + "/", programs);
  for (const auto& [n, dir] : final_paths) {
    std::string problem;
    if (!valid_path_entry(dir, problem)) {
      std::cerr << "qpay-admin: path table entry " << n << ": " << problem << "\n";
      return 1;
    }
  }
  fs::create_directories(root.parent_path(), ec);
  std::string pattern = (root.parent_path() / ("." + root.filename().string() + ".tmp-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    std::cerr << "qpay-admin: cannot create a directory beside " << root.string() << "\n";
    return 1;
  }
  fs::path temp = pattern;
  // mkdtemp makes the directory private; an installation is shared by the stations.
  fs::permissions(temp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec, ec);
  fs::path before = fs::current_path();
  bool good = true;
  for (const char* sub : {"user", "files", "data"}) good = good && fs::create_directory(temp / sub, ec);
  if (good) {
    fs::current_path(temp);
    setenv("AUSER", "user/", 1);
    setenv("AFILES", "files/", 1);
    setenv("APROGS", programs.c_str(), 1);
    quiet_runtime();
    good = build(src, demo, path_entries(src.plan, "", programs));
    int16_t rc = good ? write_path_table(final_paths) : 0;
    if (rc != 0) good = fail("cannot write the path table", rc, path_table_path());
    std::string data;
    for (const auto& [n, dir] : src.plan.paths)
      if (dir != "programs" && data.empty()) data = final_paths[n];
    good = good && write_environment(temp, root, programs, data);
    fs::current_path(before);
  }
  if (good) {
    fs::path old;
    if (fs::exists(root, ec)) {
      old = root;
      old += ".old-" + std::to_string(getpid());
      fs::rename(root, old, ec);
      if (ec) good = false;
    }
    if (good) fs::rename(temp, root, ec);
    if (good && ec) {
      if (!old.empty()) fs::rename(old, root);
      good = false;
    }
    if (good && !old.empty()) fs::remove_all(old, ec);
    if (!good) std::cerr << "qpay-admin: cannot move the new installation to " << root.string() << "\n";
  }
  if (!good) {
    fs::remove_all(temp, ec);
    return 1;
  }
  setenv("AUSER", ((root / "user").string() + "/").c_str(), 1);
  setenv("AFILES", ((root / "files").string() + "/").c_str(), 1);
  std::cout << "installation ready in " << root.string() << (demo ? " (with demo data)" : "")
            << "; source " << (root / "env.sh").string() << " to use it\n";
  return 0;
}
