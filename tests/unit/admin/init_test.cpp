// init builds an installation whole or not at all.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/unit/admin/admin_fixture.h"
#include "tests/support/platform_station.h"

namespace fs = std::filesystem;

namespace {

// Runs qpay-admin as a separate process against a fresh temporary directory and judges it by exit
// status, printed text and what is left on disk. The fixture makes root before a test and removes
// it afterwards, even when an assertion ends the test early. entries() lists the top level of
// root, which is how the tests see that a failed init left neither a half-built installation nor a
// working directory beside it. Status 1 is expected for a command that fails at its work, 2 for an
// unknown command or a bad argument.
struct Init : ::testing::Test {
  std::string root = temp_dir();
  ~Init() override { remove_tree(root); }
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root)) out.push_back(e.path().filename().string());
    return out;
  }
};

TEST_F(Init, RefusesToOverwriteWithoutForce) {
  std::string inst = root + "/inst";
  ASSERT_EQ(run_admin("init " + inst), 0);
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // tool runs.
  std::ofstream(inst + "/marker") << "kept";
  std::string out;
  EXPECT_EQ(run_admin("init " + inst + " --demo", &out), 1);
  EXPECT_NE(out.find("already exists; use --force"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(inst + "/marker"));
  // --force puts a new installation in place of the old one rather than writing over it, so the
  // marker does not survive.
  EXPECT_EQ(run_admin("init " + inst + " --demo --force"), 0);
  EXPECT_FALSE(fs::exists(inst + "/marker"));
  EXPECT_TRUE(fs::exists(inst + "/env.sh"));
  // No set-aside copy of the old installation may stay beside the new one.
  EXPECT_EQ(entries(), std::vector<std::string>{"inst"});
}

TEST_F(Init, AFailureHalfWayLeavesNothing) {
  std::string sources = root + "/sources";
  fs::copy(source_data(), sources, fs::copy_options::recursive);
  // Three pay type slots cannot take the demo's pay types: the build fails while writing them.
  std::string companies = platform_test::file_bytes(sources + "/companies.company");
  // A length of 0 makes this an insertion ahead of the demo line. If that line is ever reworded,
  // find returns npos and replace throws, instead of the test running on unchanged sources.
  companies.replace(companies.find("  demo demo/qpay01.demo"), 0, "  capacity 05 3\n");
  std::ofstream(sources + "/companies.company") << companies;
  std::string out;
  EXPECT_EQ(run_admin("init " + root + "/inst --demo --data " + sources, &out), 1);
  EXPECT_NE(out.find("cannot create company QPAY01: the demo records (the record of line"), std::string::npos) << out;
  EXPECT_EQ(entries(), std::vector<std::string>{"sources"});
}

TEST_F(Init, AFileGrownToTheSizeLimitIsADiskFullNotTheEndOfTheTool) {
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  // Only the soft limit is lowered, so the process can raise it again below without privilege.
  rlimit limit = before;
  limit.rlim_cur = 64 * 1024;   // the tool inherits it; this test program ignores XFSZ too
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::string out;
  const int status = run_admin("init " + root + "/inst --demo", &out);
  // Put back before the checks, as the limit would otherwise still hold for files written by the
  // tests that follow.
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("(disk full)"), std::string::npos) << out;
  EXPECT_TRUE(entries().empty());
}

TEST_F(Init, ASourceErrorNamesFileAndLine) {
  std::string sources = root + "/sources";
  fs::copy(source_data(), sources, fs::copy_options::recursive);
  // The leading line break gives the bad message a line of its own even if the file does not end
  // in one.
  std::ofstream(sources + "/messages.msg", std::ios::app) << "\n70 E \"%d is not allowed\"\n";
  std::string out;
  EXPECT_EQ(run_admin("init " + root + "/inst --data " + sources, &out), 1);
  // The line number is left out of the expectation because it depends on the length of
  // messages.msg.
  EXPECT_NE(out.find(sources + "/messages.msg:"), std::string::npos) << out;
  EXPECT_NE(out.find(": only %s (and %%) may stand in a message text"), std::string::npos) << out;
  EXPECT_EQ(entries(), std::vector<std::string>{"sources"});
}

TEST_F(Init, EveryCommandHasHelp) {
  for (const char* c : {"init", "station", "printer", "company", "path", "dump", "check", "reindex", "compile"}) {
    std::string out;
    EXPECT_EQ(run_admin(std::string(c) + " --help", &out), 0) << c;
    // rfind with position 0 can match only at the very start of the output.
    EXPECT_EQ(out.rfind("usage: qpay-admin " + std::string(c), 0), 0u) << out;
  }
  EXPECT_EQ(run_admin("frobnicate"), 2);
}

// Every file and directory of the tree at `root`, with its stat.
std::vector<std::pair<std::string, struct stat>> tree(const std::string& root) {
  std::vector<std::pair<std::string, struct stat>> out;
  struct stat st;
  // The iterator below does not yield root itself, so it is added first. lstat describes a
  // symbolic link rather than its target.
  lstat(root.c_str(), &st);
  out.emplace_back(root, st);
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    lstat(e.path().c_str(), &st);
    out.emplace_back(e.path().string(), st);
  }
  return out;
}

TEST_F(Init, APrivateInstallationIsItsOwnersAlone) {
  const std::string inst = root + "/inst";
  ASSERT_EQ(run_admin("init " + inst + " --demo"), 0);
  for (const auto& [path, st] : tree(inst)) {
    // 07077 covers the group and other bits and also setuid, setgid and sticky: a 0600 file gives
    // 0, a 0640 file leaves 040.
    EXPECT_EQ(st.st_mode & 07077, 0u) << path << " " << std::oct << st.st_mode;
  }
  // Files made later are the group's too (umask 007), but nobody else gets past the root.
  ASSERT_EQ(run_admin("company add 02 \"Second Company\" --dir " + inst), 0);
  for (const auto& [path, st] : tree(inst)) EXPECT_EQ(st.st_mode & 07, 0u) << path;
  struct stat top;
  ASSERT_EQ(stat(inst.c_str(), &top), 0);
  // The root's own mode is what keeps the group away from files made later with group access:
  // without search permission here, no path below it can be opened.
  EXPECT_EQ(top.st_mode & 07777, 0700u);
}

// The group of this process stands for the clerks' group: every process may give its files
// to its own group.
TEST_F(Init, ASharedInstallationBelongsToItsGroup) {
  const std::string inst = root + "/inst";
  const gid_t group = getgid();
  ASSERT_EQ(run_admin("init " + inst + " --demo --group " + std::to_string(group)), 0);
  // A company added later, by a process whose own umask would keep the group out.
  ASSERT_EQ(run_admin("company add 02 \"Second Company\" --dir " + inst), 0);
  // Makes sure the new company's files are in the tree, so that the loop also covers files made
  // after init.
  EXPECT_TRUE(fs::exists(inst + "/data/QPAY0205.DAT"));
  for (const auto& [path, st] : tree(inst)) {
    EXPECT_EQ(st.st_gid, group) << path;
    EXPECT_EQ(st.st_mode & 07, 0u) << path << ": others have access";
    const mode_t mode = st.st_mode & 07777;
    if (path == inst) {
      // Setgid with group read and search but no write: whoever can write to this directory could
      // remove env.sh and put another in its place, whatever the mode of that file.
      EXPECT_EQ(mode, 02750u) << "the root: env.sh is not the clerks' to change";
    } else if (S_ISDIR(st.st_mode)) {
      // The setgid bit makes new files take the directory's group instead of that of the process
      // creating them, and group write lets the clerks create them.
      EXPECT_EQ(mode, 02770u) << path;
    } else if (path == inst + "/env.sh") {
      EXPECT_EQ(mode, 0640u);
    } else {
      EXPECT_EQ(mode, 0660u) << path;
    }
  }
}

TEST_F(Init, AGroupThatCannotBeGivenLeavesNothing) {
  std::string out;
  EXPECT_EQ(run_admin("init " + root + "/inst --group no-such-group-of-clerks", &out), 1);
  EXPECT_NE(out.find("no group \"no-such-group-of-clerks\""), std::string::npos) << out;
  if (geteuid() != 0) {   // root may give files to any group
    EXPECT_EQ(run_admin("init " + root + "/inst --group 0", &out), 1);
    EXPECT_NE(out.find("cannot give"), std::string::npos) << out;
  }
  // Covers both attempts, the unknown name and the group that may not be given.
  EXPECT_TRUE(entries().empty());
}

TEST_F(Init, EnvironmentQuotesItsPaths) {
  const std::string inst = root + "/it's here";
  ASSERT_EQ(run_admin("init \"" + inst + "\""), 0);
  // Two shells read this line. The one popen starts strips the double quotes and hands the path to
  // the inner sh as $0, so the apostrophe and the blank in it never become script text; the single
  // quotes keep $0 and $AUSER for the inner shell.
  FILE* p = popen(("sh -c '. \"$0\"/env.sh && printf %s \"$AUSER\"' \"" + inst + "\"").c_str(), "r");
  char buffer[512] = {};
  const size_t n = fread(buffer, 1, sizeof buffer - 1, p);
  pclose(p);
  EXPECT_EQ(std::string(buffer, n), inst + "/user/");
}

// A copy of the tool laid out as installed (bin/qpay-admin, share/qpay/data/ and files/):
// a new installation takes the compiled files beside the sources while no source is newer.
TEST_F(Init, TakesTheInstalledCompiledFilesWhileTheyAreCurrent) {
  const std::string prefix = root + "/usr";
  fs::create_directories(prefix + "/bin");
  fs::create_directories(prefix + "/share/qpay");
  fs::copy_file(fs::path(std::getenv("QPAY_BIN")) / "qpay-admin", prefix + "/bin/qpay-admin");
  fs::copy(source_data(), prefix + "/share/qpay/data", fs::copy_options::recursive);
  const std::string admin = prefix + "/bin/qpay-admin ";
  // Compiling after the copy gives the compiled files times no older than those of their sources.
  ASSERT_EQ(std::system((admin + "compile " + prefix + "/share/qpay/files >/dev/null").c_str()), 0);
  const std::string compiled = platform_test::file_bytes(prefix + "/share/qpay/files/UTMESSAG.DAT");
  // Changing the last byte marks the installed file without changing its size: an installation
  // that copied it shows the #, one that compiled the sources anew does not.
  const std::string marked = compiled.substr(0, compiled.size() - 1) + "#";
  std::ofstream(prefix + "/share/qpay/files/UTMESSAG.DAT", std::ios::binary) << marked;

  ASSERT_EQ(std::system((admin + "init " + root + "/a --progs " + prefix + "/bin >/dev/null").c_str()), 0);
  EXPECT_EQ(platform_test::file_bytes(root + "/a/files/UTMESSAG.DAT"), marked);

  const fs::path source = prefix + "/share/qpay/data/messages.msg";
  // Moves the source's time past that of the compiled file while its text stays as it was, which
  // is why the file in b must equal the unmarked bytes.
  fs::last_write_time(source, fs::last_write_time(source) + std::chrono::hours(1));
  ASSERT_EQ(std::system((admin + "init " + root + "/b --progs " + prefix + "/bin >/dev/null").c_str()), 0);
  EXPECT_EQ(platform_test::file_bytes(root + "/b/files/UTMESSAG.DAT"), compiled);
}

TEST_F(Init, CompanyCommandsAddAndProtect) {
  std::string inst = root + "/inst";
  ASSERT_EQ(run_admin("init " + inst), 0);
  // The capacity of 20 given here is looked for in the dump of QPAY0205.DAT below.
  ASSERT_EQ(run_admin("company add 02 \"Second Company\" --capacity 05=20 --dir " + inst), 0);
  EXPECT_EQ(run_admin("company add 02 \"Again\" --dir " + inst), 1);
  ASSERT_EQ(run_admin("company auth 02 delete 777 --dir " + inst), 0);
  ASSERT_EQ(run_admin("company auth 02 7 12 --dir " + inst), 0);
  std::string out;
  ASSERT_EQ(run_admin("dump " + inst + "/user/QPAY02DS.DAT", &out), 0);
  // auth 7 stands before auth delete although it was set second: the dump does not follow the
  // order of the commands.
  EXPECT_EQ(out, "company QPAY 02\n  name \"Second Company\"\n  title \"Solvanter+ Grande\"\n  programs 0-9 path 1\n"
                 "  auth 7 12\n  auth delete 777\nend\n");
  ASSERT_EQ(run_admin("dump " + inst + "/data/QPAY0205.DAT --dir " + inst, &out), 0);
  EXPECT_NE(out.find("capacity 20"), std::string::npos);
  EXPECT_EQ(run_admin("check --company 02 --dir " + inst), 0);
  EXPECT_EQ(run_admin("company auth 02 purge 40000 --dir " + inst), 2);
}

}  // namespace
