// Start-up: the DOS version and operating-system detection through the probe, the OSTYPE and
// TERMNO overrides, the directory variables, console output and the fatal end.
#include <sys/stat.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "core/console_print.h"
#include "core/process.h"
#include "core/station.h"
#include "platform/probe.h"
#include "shell/startup.h"
#include "shell_fixture.h"

namespace {

using shell_test::capture_stdout;

// The tests put answers into the probe or values into the environment, run the start-up functions
// and compare what comes back. Start-up may end the whole process, so those cases go through
// exit_text, whose child process ends while the test lives on to read its text. The shell's state
// is process-wide, so the loops reset it before each case and only then set the case's own values.
class StartupTest : public ShellTest {
 protected:
  // Runs `body` in a child process that must end with `status`; gives its console text.
  std::string exit_text(const std::function<void()>& body, int status) {
    std::string path = dir.file("console.txt");
    // The statement runs in a child, so only the child's stdout is redirected to the file. A body
    // that returns without ending the process fails the check, and the empty pattern accepts
    // whatever the child wrote to stderr.
    EXPECT_EXIT(
        {
          FILE* out = freopen(path.c_str(), "w", stdout);
          (void)out;
          body();
        },
        ::testing::ExitedWithCode(status), "");
    return dir.read("console.txt");
  }
};

TEST_F(StartupTest, DosVersionBelow310IsRefused) {
  // The minor number counts as a whole number, not as decimals: 3.9 is below 3.10. A higher major
  // number decides alone, so 4.0 passes although its minor is below 10.
  static const struct { uint8_t major, minor; bool refused; } cases[] = {
      {2, 11, true}, {3, 0, true}, {3, 9, true}, {3, 10, false}, {4, 0, false}, {5, 0, false},
  };
  for (const auto& c : cases) {
    // An accepted version sets startup_done in this very process, so each version starts from the
    // reset state.
    reset_all();
    platform::probe().dos_major = c.major;
    platform::probe().dos_minor = c.minor;
    if (c.refused) {
      // A refusal is an orderly end with status 0; the text is what tells it from a normal exit.
      EXPECT_EQ(exit_text([] { startup_checks(); }, 0),
                "\r\nMSDOS Version must be 3.10 or greater.\r\nExiting to Operating System.\r\n")
          << int{c.major} << "." << int{c.minor};
    } else {
      startup_checks();
      EXPECT_TRUE(startup_done());
    }
  }
}

// Two equal, non-zero vector segments give 7 and win even when the network shell answers. Two zero
// segments are equal but do not count, and 0x1234 with 0x1235 falls back to 5.
TEST_F(StartupTest, OperatingSystemTypeFromTheProbe) {
  static const struct {
    bool answers;        // all four network-shell calls answer
    uint16_t v7f, v67;   // vector segments
    bool carry;
    uint8_t al;
    int16_t type;
  } cases[] = {
      {false, 0, 0, true, 0, 5},          {true, 0, 0, true, 0, 6},
      {false, 0x1234, 0x1234, true, 0, 7}, {true, 0x1234, 0x1234, true, 0, 7},
      {false, 0x1234, 0x1235, true, 0, 5}, {false, 0, 0, false, 0x62, 23},
      {false, 0, 0, false, 0x30, 23},
  };
  for (const auto& c : cases) {
    platform::reset_probe();
    auto& p = platform::probe();
    p.answers_db00 = p.answers_f002 = p.answers_dc00 = p.answers_ea01 = c.answers;
    p.vector_7f_segment = c.v7f;
    p.vector_67_segment = c.v67;
    p.carry_4451 = c.carry;
    p.al_4451 = c.al;
    EXPECT_EQ(detect_os_type(), c.type) << int{c.al};
  }
  platform::reset_probe();
  platform::probe().answers_db00 = true;   // three of four calls answering is no network shell
  EXPECT_EQ(detect_os_type(), 5);
}

// A clear carry is not enough to be accepted: 0x62 and 0x30 are detected as type 23 in the table
// above, while 0x63 ends the start.
TEST_F(StartupTest, OtherConcurrentDosIsRefused) {
  platform::probe().carry_4451 = false;
  platform::probe().al_4451 = 0x63;
  EXPECT_EQ(exit_text([] { startup_checks(); }, 0),
            "\r\nConcurrent DOS Version 6.2 (286) and Version 3.0 (386), or greater, is"
            "\r\nrequired to run Solvanter+ Grande.\r\nExiting to Operating System.\r\n");
}

// Leading digits are read, and the remainder of a division by 32 keeps the number's sign: 33 gives
// 1 and -33 gives -1. The longest value is one less than a multiple of 32, hence 31.
TEST_F(StartupTest, StationNumberFromTermno) {
  static const struct { const char* termno; int16_t station; } cases[] = {
      {nullptr, 0}, {"0", 0}, {"5", 5}, {"31", 31}, {"32", 0}, {"33", 1}, {"abc", 0},
      {"", 0}, {"7x", 7}, {"-33", -1}, {"99999999999999", 31},
  };
  for (const auto& c : cases) {
    reset_all();
    env.set("TERMNO", c.termno);
    EXPECT_EQ(station_number(), c.station) << (c.termno ? c.termno : "unset");
  }
}

TEST_F(StartupTest, OstypeOverridesTheDetectionAndChoosesTheStation) {
  // A value without digits still overrides the detection, as type 0. Types 6 and 7 have printer
  // limits of their own, 3 and 7; the other types tried here get 5.
  static const struct { const char* ostype; int16_t type; int16_t printers; } cases[] = {
      {"9", 9, 5}, {"6", 6, 3}, {"7", 7, 7}, {"abc", 0, 5}, {"23", 23, 5},
  };
  for (const auto& c : cases) {
    reset_all();
    env.set("OSTYPE", c.ostype);
    startup_checks();
    EXPECT_EQ(os_type, c.type) << c.ostype;
    EXPECT_EQ(highest_printer_number, c.printers) << c.ostype;
  }
  reset_all();
  // The fixture left TERMNO unset, so the station comes from the probe: 0xE3 is 1110 0011, and its
  // last five bits, 00011, are 3.
  env.set("OSTYPE", "6");
  platform::probe().al_ee00 = 0xE3;   // the network shell's station: low five bits
  EXPECT_EQ(station_number(), 3);
}

TEST_F(StartupTest, UnusableDirectoryVariableEndsTheStart) {
  // Besides being long, this value names a directory that does not exist.
  std::string long_value = dir.path() + std::string(80, 'd') + "/";
  static const char* const variables[] = {"AUSER", "APROGS", "AFILES"};
  for (const char* variable : variables) {
    for (const std::string& value :
         {std::string("/nonexistent/place/"), std::string("/etc/passwd/"), long_value}) {
      reset_all();
      env.set(variable, value.c_str());
      EXPECT_EQ(exit_text([] { startup_checks(); }, 0),
                std::string("\r\n\r\nInvalid Environment Variable \"") + variable +
                    "\".\r\nPlease correct and re-try.\r\nExiting to Operating System.\r\n")
          << variable << "=" << value;
      // Otherwise the next variable would be tried with this one still unusable, and the message
      // could name the wrong one. AUSER comes first, so the other two are tried with it unset.
      env.set(variable, nullptr);
    }
  }
}

// /proc/ can be searched but holds no file anyone creates, root included: the data
// directories are refused there, the program directory (which the stations only search, and
// must not be able to write) is accepted.
TEST_F(StartupTest, TheProgramDirectoryIsSearchedNotWritten) {
  static const struct {
    const char* variable;
    bool accepted;
  } cases[] = {{"APROGS", true}, {"AUSER", false}, {"AFILES", false}};
  for (const auto& c : cases) {
    reset_all();
    env.set(c.variable, "/proc/");
    // Refusal and acceptance both end the child with status 0: a refusal ends inside
    // startup_checks, and an accepted start returns and reaches std::exit. Only the console text
    // separates them, and empty means accepted.
    const std::string refusal = exit_text(
        [] {
          startup_checks();
          std::exit(0);
        },
        0);
    EXPECT_EQ(refusal.empty(), c.accepted) << c.variable << ": " << refusal;
    env.set(c.variable, nullptr);
  }
}

TEST_F(StartupTest, UsableAndUnsetDirectoriesPassAndLeaveNoProbeFile) {
  env.set("APROGS", dir.path().c_str());
  env.set("AFILES", nullptr);
  env.set("TERMNO", "4");
  startup_checks();
  // The station number, 4 from TERMNO, is part of the probe file's name, so this is the file this
  // station would have left behind.
  EXPECT_FALSE(dir.exists("Q2YXTF 4.TMP"));
  EXPECT_EQ(probe_directory(dir.path().c_str()), 0);
  EXPECT_EQ(probe_directory((dir.path() + "missing/").c_str()), -1);
}

TEST_F(StartupTest, ConsolePrintSendsCarriageReturnBeforeLineFeed) {
  EXPECT_EQ(capture_stdout([] { console_print("a\nb%d\n", 42); }), "a\r\nb42\r\n");
}

TEST_F(StartupTest, FatalExitStatusAndSignalLine) {
  // Status 0 ends silently; a signal number is named in the text but is not the exit status.
  EXPECT_EQ(exit_text([] { fatal_exit(0); }, 0), "");
  EXPECT_EQ(exit_text([] { fatal_exit(15); }, 255), "\r\r\n  SIGNAL 15 CAUGHT!\r\r\n");
}

}  // namespace
