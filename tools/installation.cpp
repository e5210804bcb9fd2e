// `qpay-admin init DIR [--demo] [--force] [--group GROUP]`: a complete installation, built in
// a temporary directory beside DIR, given its access (shared with a group or private) and
// renamed into place, so that DIR is either the old installation or a whole new one, never
// half of one, and never open to others for a moment.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/admin.h"
#include "tools/company_files.h"
#include "tools/install_layout.h"
#include "tools/installation_access.h"
#include "tools/shared_files.h"
#include "tools/system_files.h"

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: qpay-admin init DIR [--demo] [--force] [--group GROUP] [--data SOURCES] [--progs BINDIR]\n"
    "  Builds a complete installation in DIR: user/ (system tables, companies, dictionaries),\n"
    "  files/ (messages, help, screen formats), data/ (the companies' data files) and env.sh,\n"
    "  which sets AUSER, AFILES, APROGS and ADATA. --demo fills the demo companies with their\n"
    "  records. An existing installation is replaced only with --force.\n"
    "  --group GROUP shares it with the clerks of GROUP: directories of the group and setgid,\n"
    "  files readable and writable by the group (the stations create theirs so too), nothing\n"
    "  for others. Without it the installation is its owner's alone.\n"
    "  SOURCES defaults to share/qpay/data/ of this qpay-admin's installation (or QPAY_SOURCES);\n"
    "  BINDIR, the executables (APROGS and path table entry \"programs\"), to its libexec/qpay/.\n";

// An empty path stays empty and so still means the current directory.
std::string with_slash(std::string s) { return s.empty() || s.back() == '/' ? s : s + "/"; }

// An option is made absolute because command_init changes the current directory before the path is
// used, and because env.sh is sourced from anywhere.
std::string program_directory(const std::string& option) {
  if (!option.empty()) return with_slash(fs::absolute(option).string());
  return installed_programs();
}

// The path table's entries, for the build (relative to the temporary root) and for use.
std::map<int, std::string> path_entries(const InstallPlan& plan, const std::string& root,
                                        const std::string& programs) {
  // The entry "programs" stands for the executables' directory, which lies outside the tree; the
  // others are put below `root`. With the root "/srv/q/" an entry "data/x" becomes
  // "/srv/q/data/x/"; with an empty root it becomes "data/x/".
  std::map<int, std::string> out;
  for (const auto& [n, dir] : plan.paths) out[n] = dir == "programs" ? programs : with_slash(root + dir);
  return out;
}

// Gives false in every case, so that a caller can print and return in one statement.
bool fail(const std::string& what, int result, const std::string& file) {
  std::cerr << "qpay-admin: " << what << ": " << file << ": " << result_text(result) << "\n";
  return false;
}

// Writes everything into the current directory's user/, files/ and data directories.
bool build(const Sources& src, bool demo, const std::map<int, std::string>& build_paths) {
  // The names used here are relative: command_init must have made the temporary directory the
  // current one and set AUSER and AFILES before this runs.
  if (!install_shared_files(src, "files/")) return false;
  std::map<int, std::string> config;
  for (const auto& [n, id] : src.plan.stations) config[station_config_record(n)] = make_station_record(*src.stations.station(id));
  for (const auto& [p, id] : src.plan.printers) config[printer_config_record(p)] = make_printer_record(*src.stations.printer(id));
  int16_t rc = write_config(config);
  if (rc != 0) return fail("cannot write the configuration", rc, config_path());
  // The first company listed for an application is the one entered in the table; later ones of the
  // same application are passed over by the count.
  std::map<std::string, std::string> chosen;
  for (const CompanyDef& c : src.companies.companies)
    if (!chosen.count(c.application)) chosen[c.application] = c.number;
  if ((rc = write_application_table(chosen)) != 0)
    return fail("cannot write the application table", rc, application_table_path());
  // The table leads into the temporary tree while the companies are created. command_init replaces
  // it with the final paths afterwards.
  if ((rc = write_path_table(build_paths)) != 0) return fail("cannot write the path table", rc, path_table_path());
  for (const CompanyDef& c : src.companies.companies) {
    const Dictionary& dict = *src.dictionary_of(c);
    std::string failed;
    Diagnostics diag;
    // Null means a company without records: --demo was not given, or the company names no demo
    // set.
    const std::vector<DemoRecord>* records = demo && !c.demo.empty() ? &src.demos.at(c.demo) : nullptr;
    rc = create_company(dict, c, records, failed, diag);
    // The diagnostics are looked at before the result code, so an error among them stops the build
    // even where the code is 0.
    if (!report(diag)) return false;
    if (rc != 0) return fail("cannot create company " + c.application + c.number, rc, failed);
  }
  return true;
}

// A value as one word of the shell, in single quotes.
std::string shell_quoted(const std::string& value) {
  // A quote inside the value closes the word, adds an escaped quote and opens the word again: it's
  // becomes 'it'\''s'.
  std::string out = "'";
  for (char c : value) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// `where` is the directory the file is written to, `root` the one its lines name. They differ
// because the tree is still in its temporary place when this runs.
bool write_environment(const fs::path& where, const fs::path& root, const std::string& programs,
                       const std::string& data) {
  std::ofstream env(where / "env.sh");
  env << "# Source this file (. env.sh) to work with this installation; every station also sets\n"
      << "# its own TERMNO (qpay(7)). Start the module menu with: \"${APROGS}QPAY0002\"\n"
      << "export AUSER=" << shell_quoted((root / "user").string() + "/") << "\n"
      << "export AFILES=" << shell_quoted((root / "files").string() + "/") << "\n"
      << "export APROGS=" << shell_quoted(programs) << "\n"
      << "export ADATA=" << shell_quoted(data) << "\n";
  return static_cast<bool>(env);
}

}  // namespace

// Everything that can be refused from the arguments and sources is checked before the first
// directory is made. Then the tree is built under a temporary name, given its access and moved
// into place. Gives 0 when done, 1 for a failure and 2 for wrong usage.
int command_init(Args args) {
  std::string data_option, progs_option, group_option;
  bool demo = take_option(args, "--demo", nullptr);
  bool force = take_option(args, "--force", nullptr);
  if (asked_for_help(args, kUsage)) return 0;
  take_option(args, "--data", &data_option);
  take_option(args, "--progs", &progs_option);
  const bool shared = take_option(args, "--group", &group_option);
  // The known options have been taken out by now, so exactly DIR must be left. A leading '-' means
  // an option that is not known.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    std::cerr << kUsage;
    return 2;
  }
  // "/srv/q/" keeps its final slash in normal form and then has an empty last name. The parent
  // path drops the slash, so that the temporary directory is made beside q and not inside it.
  fs::path root = fs::absolute(args[0]).lexically_normal();
  if (root.filename().empty()) root = root.parent_path();
  std::error_code ec;
  // An empty directory counts as free and needs no --force; a file, or a directory with anything
  // in it, does.
  if (fs::exists(root, ec) && !(fs::is_directory(root, ec) && fs::is_empty(root, ec)) && !force) {
    std::cerr << "qpay-admin: " << root.string() << " already exists; use --force to replace it\n";
    return 1;
  }
  gid_t group = 0;
  if (shared && !find_group(group_option, &group)) return 1;
  Sources src;
  if (!load_sources(sources_directory(data_option), demo, src)) return 1;
  std::string programs = program_directory(progs_option);
  // The final paths are checked before building, since the build itself works with the relative
  // ones and would not meet a bad entry until its end.
  std::map<int, std::string> final_paths = path_entries(src.plan, root.string() + "/", programs);
  for (const auto& [n, dir] : final_paths) {
    std::string problem;
    if (!valid_path_entry(dir, problem)) {
      std::cerr << "qpay-admin: path table entry " << n << ": " << problem << "\n";
      return 1;
    }
  }
  fs::create_directories(root.parent_path(), ec);
  // The temporary directory has the same parent as DIR because a rename cannot move a tree to
  // another file system.
  std::string pattern = (root.parent_path() / ("." + root.filename().string() + ".tmp-XXXXXX")).string();
  // mkdtemp writes the name it chose over the X's in `pattern` and makes the directory with mode
  // 0700, which keeps others out during the build.
  if (!mkdtemp(pattern.data())) {
    std::cerr << "qpay-admin: cannot create a directory beside " << root.string() << "\n";
    return 1;
  }
  fs::path temp = pattern;
  // Kept because the build runs inside the temporary directory and the caller's directory is
  // restored after it, whether the build succeeded or not.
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
    // Written last, once the companies' files exist: from here on the table names places that
    // become real only with the rename below.
    int16_t rc = good ? write_path_table(final_paths) : 0;
    if (rc != 0) good = fail("cannot write the path table", rc, path_table_path());
    // ADATA is the first entry of the path table that is not the programs' directory.
    std::string data;
    for (const auto& [n, dir] : src.plan.paths)
      if (dir != "programs" && data.empty()) data = final_paths[n];
    good = good && write_environment(temp, root, programs, data);
    fs::current_path(before);
    // Done after env.sh is written, so that the walk reaches every file, and before the rename, so
    // that DIR never appears with the wrong modes.
    good = good && set_installation_access(temp.string(), shared, group);
  }
  if (good) {
    fs::path old;
    // A directory with content cannot be renamed over, so the old installation first steps aside
    // under a name with this process's number.
    if (fs::exists(root, ec)) {
      old = root;
      old += ".old-" + std::to_string(getpid());
      fs::rename(root, old, ec);
      if (ec) good = false;
    }
    // If the new tree cannot take the name, the old one is given it back. The old one is deleted
    // only once the new one stands in its place.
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
  // The relative values set for the build mean nothing after the return to the caller's directory,
  // so the variables now name the finished installation.
  setenv("AUSER", ((root / "user").string() + "/").c_str(), 1);
  setenv("AFILES", ((root / "files").string() + "/").c_str(), 1);
  std::cout << "installation ready in " << root.string() << (demo ? " (with demo data)" : "")
            << (shared ? ", shared with group " + group_option : ", private to its owner") << "; source " << (root / "env.sh").string() << " to use it\n";
  return 0;
}
