// The program table lookup, the executable names of chained requests, the dispatch of one
// request, and the forms of request_program.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include "core/app_state.h"
#include "core/process.h"
#include "shell/dispatch.h"
#include "shell_fixture.h"

namespace {

using shell_test::table_header;

// Follows a program request from the table lookup and the executable's name to running the program
// and the next request it leaves. run_program stores a lambda in program_body, and
// dispatch_request reaches it through test_program, the plain function bound to QPAY00. The result
// is whatever then stands in pending_request. install_executable has to come first, since lookups
// and dispatch depend on which overlay is installed. ProgramDirectoryTest adds data files that
// decide a request's directory and its fallback.
std::function<void()> program_body;
void test_program() { program_body(); }
// The null pair ends the list. Only QPAY00 gets a function, so the other rows of the program table
// have a null entry.
const ProgramBinding kTestPrograms[] = {{"QPAY00", test_program}, {nullptr, nullptr}};

class DispatchTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    install_executable("QPAY0002.OVR", kTestPrograms);
    // The short forms such as P05 take their first four letters from here.
    std::strcpy(app.application_code, "QPAY");
  }
  // Runs `body` as program QPAY00 and gives the request it left.
  std::string run_program(std::function<void()> body) {
    program_body = std::move(body);
    // Starting at -1 shows that dispatch_request itself stored the 0. pending_request is
    // deliberately not cleared here, as one test sets it before the run.
    int16_t status = -1;
    dispatch_request("QPAY0002.OVR", &status);
    EXPECT_EQ(status, 0);
    return pending_request;
  }
};

TEST_F(DispatchTest, FindProgramByOverlay) {
  static const struct {
    const char* own;
    const char* key;
    // One-based position in the program table: positive when the installed overlay holds the
    // program, negative when another one does, 0 when there is no match. QPAY06 is row 7, so it
    // gives 7 under QPAY0102 and -7 under QPAY0002.
    int16_t index;
  } cases[] = {
      {"QPAY0002.OVR", "QPAY00", 1},  {"QPAY0002.OVR", "QPAY05", 6},
      {"QPAY0002.OVR", "QPAY06", -7}, {"QPAY0002.OVR", "QPAY58", -37},
      {"QPAY0002.OVR", "QPAY99", 0},  {"QPAY0002.OVR", "qpay00", 0},
      {"QPAY0002.OVR", "QOMNI.OVR", 0}, {"QPAY0002.OVR", "QPAY0", 0},
      {"QPAY0102.OVR", "QPAY06", 7},  {"QPAY0102.OVR", "QPAY09", 10},
      {"QPAY0102.OVR", "QPAY00", -1}, {"QPAY0102.OVR", "QPAY27", -28},
  };
  for (const auto& c : cases) {
    install_executable(c.own, nullptr);
    EXPECT_EQ(find_program(c.key), c.index) << c.own << " " << c.key;
  }
}

TEST_F(DispatchTest, OwnOverlayNameCarriesTheVersion) {
  install_executable("QPAY0199.OVR", nullptr);
  // The installed name ends in 99, but the name given back ends in 02.
  EXPECT_STREQ(own_overlay_name(), "QPAY0102.OVR");
}

TEST_F(DispatchTest, ProgramEntriesComeFromTheExecutable) {
  install_executable("QPAY0002.OVR", kTestPrograms);
  EXPECT_EQ(program_table[0].entry, &test_program);
  // A null program_id ends the table. Row 0 is left out because it is the one bound row.
  for (int row = 1; program_table[row].program_id; ++row) EXPECT_EQ(program_table[row].entry, nullptr);
  int rows = 0;
  while (program_table[rows].program_id) ++rows;
  EXPECT_EQ(rows, 37);
}

TEST_F(DispatchTest, ExecutableNameOfAChainedRequest) {
  static const struct {
    const char* request;
    // These two digits replace the program number: QPAY0602.OVR with 01 becomes QPAY0102.EXE. A
    // directory in front is kept, and QOMNI.OVR, which has no number, changes only its extension.
    const char* overlay;
    const char* executable;
  } cases[] = {
      {"QPAY0602.OVR", "01", "QPAY0102.EXE"},
      {"QPAY0702.OVR", "01", "QPAY0102.EXE"},
      {"QPAY0102.OVR", "00", "QPAY0002.EXE"},
      {"QLED0502.OVR", "00", "QLED0002.EXE"},
      {"QOMNI.OVR", "00", "QOMNI.EXE"},
      {"/srv/pay/QPAY0602.OVR", "01", "/srv/pay/QPAY0102.EXE"},
      {"UTIL0202.OVR", "00", "UTIL0002.EXE"},
  };
  for (const auto& c : cases) {
    char out[kRequestLength];
    // out is uninitialized, so it may be compared only after a successful call.
    ASSERT_TRUE(executable_name(out, c.request, c.overlay)) << c.request;
    EXPECT_STREQ(out, c.executable);
  }
  char out[kRequestLength];
  EXPECT_FALSE(executable_name(out, "XX.OVR", "00"));
  EXPECT_FALSE(executable_name(out, "", "00"));
}

TEST_F(DispatchTest, RequestsThatCannotRunHereFail) {
  // No program identifier, a program of this application the table lacks, a row of this
  // overlay without its program in the executable.
  for (const char* request : {"", "XX.OVR", "QPAY9902.OVR", "QPAY0102.OVR"}) {
    int16_t status = -1;
    dispatch_request(request, &status);
    EXPECT_EQ(status, 1) << request;
  }
}

TEST_F(DispatchTest, ProgramRunsInProcessAndItsFilesAreClosed) {
  dir.write("DATA.DAT", "x");
  int16_t handle = -1;
  std::string left = run_program([&] {
    handle = platform::dos_open(dir.file("DATA.DAT").c_str(), platform::Share::deny_none);
    // A failed ASSERT leaves only the lambda, not the test, so the checks after the run are still
    // made.
    ASSERT_GE(handle, 5);
    std::strcpy(pending_request, "QPAY0502.OVR");
    end_program();
  });
  EXPECT_EQ(left, "QPAY0502.OVR");
  EXPECT_FALSE(platform::dos_handle_open(handle));
}

TEST_F(DispatchTest, ProgramReturningNormallyKeepsTheRequestAndIsClosed) {
  dir.write("DATA.DAT", "x");
  int16_t handle = -1;
  // Set before the run: the body writes no request, so this one must come through the dispatch
  // unchanged.
  std::strcpy(pending_request, "QPAY0002.OVR");
  std::string left = run_program([&] {
    handle = platform::dos_open(dir.file("DATA.DAT").c_str(), platform::Share::deny_none);
  });
  EXPECT_EQ(left, "QPAY0002.OVR");
  EXPECT_FALSE(platform::dos_handle_open(handle));
}

TEST_F(DispatchTest, RequestProgramForms) {
  static const struct {
    // P and exactly two digits name a program of the current application; P, four letters and a
    // number name one of another application, in either case of letters. P5, P123 and P-5 fit
    // neither form and give program 00, the module menu.
    const char* name;
    const char* request;
  } cases[] = {
      {"P05", "QPAY0502.OVR"},       {"p07", "QPAY0702.OVR"},
      {"P99", "QPAY9902.OVR"},       {"P-5", "QPAY0002.OVR"},
      {"MAINMENU", "QOMNI.OVR"},     {"MainMenu", "QOMNI.OVR"},
      {"PQLED03", "QLED0302.OVR"},   {"pqled3x", "QLED0302.OVR"},
      {"PUTIL02", "UTIL0202.OVR"},   {"POMNI00", "OMNI0002.OVR"},
      {"P5", "QPAY0002.OVR"},        {"P123", "QPAY0002.OVR"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run_program([&] { request_program(c.name); }), c.request) << c.name;
  }
}

// An installation where station 0 uses company 01 for QPAY: availability bytes in record 1
// of QPAY01DS.DAT and path 1 in the path table.
class ProgramDirectoryTest : public DispatchTest {
 protected:
  void install(uint8_t module_menu_path, uint8_t p05_path, uint8_t p07_path) {
    std::string record(128, '\0');
    std::memcpy(&record[0], "QPAY", 4);
    // One three-byte slot per station from offset 5; the company number must match the 01 in
    // QPAY01DS.DAT below.
    for (int s = 0; s < 32; ++s) std::memcpy(&record[5 + 3 * s], "01", 2);
    dir.write("UTAPPLTB.DAT", table_header(128, 2, 1, 1, 1) + record);
    std::string company(3 * 216, '\0');
    // Record 1 begins at byte 216 and has one byte per program number: 0 makes the program
    // unavailable, another value is its index in the path table.
    company[216 + 0] = static_cast<char>(module_menu_path);
    company[216 + 5] = static_cast<char>(p05_path);
    company[216 + 7] = static_cast<char>(p07_path);
    dir.write("QPAY01DS.DAT", company);
    std::string path(52, '\0');
    std::memcpy(&path[0], "/srv/pay/", 9);
    dir.write("UTPATHTB.DAT", table_header(52, 2, 1, 1, 1) + path);
  }
};

TEST_F(ProgramDirectoryTest, PathTablePrefixStaysInFrontOfTheRequest) {
  install(1, 1, 9);
  env.set("APROGS", dir.path().c_str());
  EXPECT_EQ(run_program([] { request_program("P05"); }), "/srv/pay/QPAY0502.OVR");
  // Path index 9 is not in the table: the program directory APROGS.
  EXPECT_EQ(run_program([] { request_program("P07"); }), dir.path() + "QPAY0702.OVR");
}

TEST_F(ProgramDirectoryTest, UnavailableProgramFallsBackToTheModuleMenuThenTheShell) {
  // P05 is unavailable but the module menu has path 1, so the fallback still carries the
  // directory. With both at 0 below, only the shell is left, without a directory.
  install(1, 0, 0);
  EXPECT_EQ(run_program([] { request_program("P05"); }), "/srv/pay/QPAY0002.OVR");
  install(0, 0, 0);
  EXPECT_EQ(run_program([] { request_program("P05"); }), "QOMNI.OVR");
}

TEST_F(ProgramDirectoryTest, TooLongPrefixIsDropped) {
  install(1, 9, 9);
  // Padded to 70 characters plus the slash: with the 12 of QPAY0502.OVR that makes 83, too long
  // for a request. The temporary path itself must not exceed 70, since the subtraction is
  // unsigned.
  std::string programs = dir.path() + std::string(70 - dir.path().size(), 'p') + "/";
  // The directory really exists, so its length is what gets the prefix dropped.
  std::filesystem::create_directory(programs);
  env.set("APROGS", programs.c_str());
  EXPECT_EQ(run_program([] { request_program("P05"); }), "QPAY0502.OVR");
}

}  // namespace
