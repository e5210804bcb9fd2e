// init builds an installation whole or not at all.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "tests/unit/admin/admin_fixture.h"
#include "tests/support/platform_station.h"

namespace fs = std::filesystem;

namespace {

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
  std::ofstream(inst + "/marker") << "kept";
  std::string out;
  EXPECT_EQ(run_admin("init " + inst + " --demo", &out), 1);
  EXPECT_NE(out.find("already exists; use --force"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(inst + "/marker"));
  EXPECT_EQ(run_admin("init " + inst + " --demo --force"), 0);
  EXPECT_FALSE(fs::exists(inst + "/marker"));
  EXPECT_TRUE(fs::exists(inst + "/env.sh"));
  EXPECT_EQ(entries(), std::vector<std::string>{"inst"});
}

TEST_F(Init, AFailureHalfWayLeavesNothing) {
  std::string sources = root + "/sources";
  fs::copy(source_data(), sources, fs::copy_options::recursive);
  // Three pay type slots cannot take the demo's pay types: the build fails while writing them.
  std::string companies = platform_test::file_bytes(sources + "/companies.company");
  companies.replace(companies.find("  demo demo/qpay01.demo"), 0, "  capacity 05 3\n");
  std::ofstream(sources + "/companies.company") << companies;
  std::string out;
  EXPECT_EQ(run_admin("init " + root + "/inst --demo --data " + sources, &out), 1);
  EXPECT_NE(out.find("cannot write the demo records of QPAY01"), std::string::npos) << out;
  EXPECT_EQ(entries(), std::vector<std::string>{"sources"});
}

TEST_F(Init, AFileGrownToTheSizeLimitIsADiskFullNotTheEndOfTheTool) {
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit limit = before;
  limit.rlim_cur = 64 * 1024;   // the tool inherits it; this test program ignores XFSZ too
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::string out;
  const int status = run_admin("init " + root + "/inst --demo", &out);
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("(disk full)"), std::string::npos) << out;
  EXPECT_TRUE(entries().empty());
}

TEST_F(Init, ASourceErrorNamesFileAndLine) {
  std::string sources = root + "/sources";
  fs::copy(source_data(), sources, fs::copy_options::recursive);
  std::ofstream(sources + "/messages.msg", std::ios::app) << "\n70 E \"%d is not allowed\"\n";
  std::string out;
  EXPECT_EQ(run_admin("init " + root + "/inst --data " + sources, &out), 1);
  EXPECT_NE(out.find(sources + "/messages.msg:"), std::string::npos) << out;
  EXPECT_NE(out.find(": only %s (and %%) may stand in a message text"), std::string::npos) << out;
  EXPECT_EQ(entries(), std::vector<std::string>{"sources"});
}

TEST_F(Init, EveryCommandHasHelp) {
  for (const char* c : {"init", "station", "printer", "company", "path", "dump", "check", "reindex"}) {
    std::string out;
    EXPECT_EQ(run_admin(std::string(c) + " --help", &out), 0) << c;
    EXPECT_EQ(out.rfind("usage: qpay-admin " + std::string(c), 0), 0u) << out;
  }
  EXPECT_EQ(run_admin("frobnicate"), 2);
}

TEST_F(Init, CompanyCommandsAddAndProtect) {
  std::string inst = root + "/inst";
  ASSERT_EQ(run_admin("init " + inst), 0);
  ASSERT_EQ(run_admin("company add 02 \"Second Company\" --capacity 05=20 --dir " + inst), 0);
  EXPECT_EQ(run_admin("company add 02 \"Again\" --dir " + inst), 1);
  ASSERT_EQ(run_admin("company auth 02 delete 777 --dir " + inst), 0);
  ASSERT_EQ(run_admin("company auth 02 7 12 --dir " + inst), 0);
  std::string out;
  ASSERT_EQ(run_admin("dump " + inst + "/user/QPAY02DS.DAT", &out), 0);
  EXPECT_EQ(out, "company QPAY 02\n  name \"Second Company\"\n  title \"Solvanter+ Grande\"\n  programs 0-9 path 1\n"
                 "  auth 7 12\n  auth delete 777\nend\n");
  ASSERT_EQ(run_admin("dump " + inst + "/data/QPAY0205.DAT --dir " + inst, &out), 0);
  EXPECT_NE(out.find("capacity 20"), std::string::npos);
  EXPECT_EQ(run_admin("check --company 02 --dir " + inst), 0);
  EXPECT_EQ(run_admin("company auth 02 purge 40000 --dir " + inst), 2);
}

}  // namespace
