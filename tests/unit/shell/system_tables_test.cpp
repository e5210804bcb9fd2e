// The system tables: the application table's station slots, the path table, and the
// station record's load with its failures.
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <functional>
#include <string>
#include "core/app_state.h"
#include "core/process.h"
#include "core/show_message.h"
#include "core/station.h"
#include "records/system_table.h"
#include "shell/system_tables.h"
#include "shell_fixture.h"

namespace {

using shell_test::table_header;

// Builds one 128-byte record: the code at offset 0, then 32 company slots of three bytes from
// offset 5, two characters and a zero each. The last slot starts at 5 + 3 * 31 = 98, so the slots
// fit. `company` must hold at least two characters.
std::string application_record(const char* code, const char* company) {
  std::string record(128, '\0');
  std::memcpy(&record[0], code, std::strlen(code));
  for (int s = 0; s < 32; ++s) std::memcpy(&record[5 + 3 * s], company, 2);
  return record;
}

// Records count from 1 because the header fills the first 128 bytes: record 2, station 3 is at 256
// + 5 + 9 = 270. A table too short to reach the slot makes substr throw, which fails the test.
std::string slot(const std::string& table, int record, int station) {
  return table.substr(static_cast<size_t>(128 * record + 5 + 3 * station), 2);
}

// Reads a header count, high byte first. The cast to uint8_t matters: a char of 0xFF could
// otherwise be sign-extended and overwrite the bytes already gathered. The final cast brings
// negative counts back.
int32_t be32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return static_cast<int32_t>(v);
}

class SystemTablesTest : public ShellTest {};

TEST_F(SystemTablesTest, ChoosingACompanyChangesOnlyThisStationsSlot) {
  env.set("TERMNO", "3");
  // After the record size come the header's four counts: next_free 3, in_use 2, capacity 2 and
  // last_used 2, matching the two records that follow.
  dir.write("UTAPPLTB.DAT", table_header(128, 3, 2, 2, 2) + application_record("QLED", "07") +
                                application_record("QPAY", "01"));
  ASSERT_EQ(set_station_company("QPAY", "02"), 0);
  std::string table = dir.read("UTAPPLTB.DAT");
  // Three slots bound the change: this station's own, another station's in the same record, and
  // this station's in another application's record.
  EXPECT_EQ(slot(table, 2, 3), "02");
  EXPECT_EQ(slot(table, 2, 5), "01");
  EXPECT_EQ(slot(table, 1, 3), "07");
  // The choice also goes into the station record in memory, not just into the file.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(station_record + ST_COMPANY)), "02");
  char company[3];
  EXPECT_EQ(station_company("QPAY", company), 0);
  EXPECT_STREQ(company, "02");
}

// Unlike a choice in an existing record, which touches one slot, a new record gets the company in
// all 32, so the other stations find a company there too.
TEST_F(SystemTablesTest, FirstChoiceCreatesTheTableAndAppendsARecordForEveryStation) {
  ASSERT_EQ(set_station_company("QPAY", "04"), 0);
  std::string table = dir.read("UTAPPLTB.DAT");
  // The header and one record, 128 bytes each. The test stops here on a wrong size because slot
  // would throw on a shorter table.
  ASSERT_EQ(table.size(), 256u);
  for (int s = 0; s < 32; ++s) EXPECT_EQ(slot(table, 1, s), "04") << s;
  EXPECT_EQ(be32(table, 0), 2);    // next_free
  EXPECT_EQ(be32(table, 4), 1);    // in_use
  EXPECT_EQ(be32(table, 8), 1);    // capacity
  EXPECT_EQ(be32(table, 12), 1);   // last_used
}

TEST_F(SystemTablesTest, BlankApplicationSetsEveryApplication) {
  env.set("TERMNO", "1");
  dir.write("UTAPPLTB.DAT", table_header(128, 3, 2, 2, 2) + application_record("QLED", "07") +
                                application_record("QPAY", "01"));
  // The blank code selects the existing records and adds none: the size stays at header plus two
  // records, and station 0 keeps its old company.
  ASSERT_EQ(set_station_company("    ", "09"), 0);
  std::string table = dir.read("UTAPPLTB.DAT");
  EXPECT_EQ(table.size(), 3u * 128);
  EXPECT_EQ(slot(table, 1, 1), "09");
  EXPECT_EQ(slot(table, 2, 1), "09");
  EXPECT_EQ(slot(table, 2, 0), "01");
}

TEST_F(SystemTablesTest, DamagedApplicationTablesGiveResultsNotCrashes) {
  message_hold = 1;   // the failures are reported; only their results matter here
  char company[3] = "xx";
  // Two results are told apart: 25 when there is no slot to be found (no table, an empty one, or a
  // negative station) and 5 when the file is shorter than its header or its last_used needs.
  EXPECT_EQ(station_company("QPAY", company), 25);   // no table
  dir.write("UTAPPLTB.DAT", table_header(128, 1, 0, 0, -5));
  EXPECT_EQ(station_company("QPAY", company), 25);
  EXPECT_EQ(set_station_company("QPAY", "03"), 0);   // a negative count is taken as empty
  // The negative last_used was replaced, not counted up from -5: the appended record is number 1.
  EXPECT_EQ(be32(dir.read("UTAPPLTB.DAT"), 12), 1);
  dir.write("UTAPPLTB.DAT", table_header(128, 1, 0, 0, 1000000));
  EXPECT_EQ(station_company("QPAY", company), 5);    // last_used beyond the file
  dir.write("UTAPPLTB.DAT", std::string(7, '\0'));
  EXPECT_EQ(station_company("QPAY", company), 5);    // shorter than its header
  env.set("TERMNO", "-3");
  // The reset leaves TERMNO as set, so the station is now -3. Its slot would start at 5 + 3 * -3 =
  // -4, before the record itself, and so the lookup fails although QPAY has a record.
  reset_all();
  message_hold = 1;
  dir.write("UTAPPLTB.DAT", table_header(128, 2, 1, 1, 1) + application_record("QPAY", "01"));
  EXPECT_EQ(station_company("QPAY", company), 25);   // a negative station has no slot
}

TEST_F(SystemTablesTest, PathEntries) {
  char directory[kPathTextLength];
  EXPECT_EQ(path_entry(1, directory), -1);   // created empty when missing
  // A table created by the lookup is just the 16 bytes of its four counts, without padding to the
  // record length.
  EXPECT_EQ(dir.read("UTPATHTB.DAT"), table_header(52, 1, 0, 0, 0).substr(0, 16));
  std::string unterminated(52, 'u');
  std::string first(52, '\0');
  std::memcpy(&first[0], "/srv/pay/", 9);
  dir.write("UTPATHTB.DAT", table_header(52, 3, 2, 2, 2) + first + unterminated);
  // Valid entries run from 1 to last_used, here 2. The buffer is not initialised by the test, so
  // the empty text after a refused index has to come from path_entry.
  static const struct { int16_t index; int16_t result; const char* text; } cases[] = {
      {0, -1, ""}, {-1, -1, ""}, {3, -1, ""}, {1, 0, "/srv/pay/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_entry(c.index, directory), c.result) << c.index;
    EXPECT_STREQ(directory, c.text) << c.index;
  }
  EXPECT_EQ(path_entry(2, directory), 0);
  // All 52 bytes of this entry are text with no zero among them. The lookup ends the string
  // itself, so the buffer needs room for 53 characters.
  EXPECT_EQ(std::string(directory), unterminated);
}

// A UTCONFIG.DAT whose record s + 1 names station s.
std::string config_with_station(int station, const char* name) {
  // For station 2 the file is 810 * 4 = 3240 bytes and its record starts at 810 * 3 = 2430, the
  // last one in the file. The records before it stay zero.
  std::string file(static_cast<size_t>(810 * (station + 2)), '\0');
  std::string record(810, '\0');
  std::memcpy(&record[0], name, std::strlen(name));
  std::memcpy(&record[786], "01/02/95", 8);
  file.replace(static_cast<size_t>(810 * (station + 1)), 810, record);
  return file;
}

// The program table holds plain function pointers, which cannot carry a capturing lambda. The test
// leaves its lambda here and test_program calls it.
std::function<void()> program_body;
void test_program() { program_body(); }
const ProgramBinding kTestPrograms[] = {{"QPAY00", test_program}, {nullptr, nullptr}};

class StationRecordTest : public ShellTest {
 protected:
  // Runs load_station_record as a program; gives the request left, "" when it returned.
  std::string load(int16_t* result) {
    install_executable("QPAY0002.OVR", kTestPrograms);
    pending_request[0] = 0;
    // If load_station_record asks for another program instead of returning, the assignment does
    // not happen and *result keeps the caller's value; pending_request then tells where it went.
    program_body = [result] { *result = load_station_record(); };
    int16_t status = -1;
    dispatch_request("QPAY0002.OVR", &status);
    return pending_request;
  }
};

TEST_F(StationRecordTest, StationsWithoutAUsableRecordGoToTheStationSetUp) {
  env.set("TERMNO", "2");
  // Station 2's record would start at byte 2430. The short file stops at 2420, inside the record
  // before it, while the file with only station 1 ends exactly at 2430. Both lead to the set-up
  // program, as a blank or undefined name does.
  static const struct { const char* what; std::string config; } cases[] = {
      {"no file", ""},
      {"undefined", config_with_station(2, "UNDEFINED")},
      {"blank", config_with_station(2, "      ")},
      {"short file", config_with_station(2, "Office").substr(0, 810 * 3 - 10)},
      {"other station only", config_with_station(1, "Office")},
  };
  for (const auto& c : cases) {
    reset_all();
    message_hold = 1;   // the short file's read failure is reported
    if (!c.config.empty()) dir.write("UTCONFIG.DAT", c.config);
    int16_t result = -1;
    EXPECT_EQ(load(&result), "UTIL0202.OVR") << c.what;
    EXPECT_FALSE(station_loaded) << c.what;
    std::remove(dir.file("UTCONFIG.DAT").c_str());
  }
}

TEST_F(StationRecordTest, DefinedStationIsLoadedOnce) {
  env.set("TERMNO", "2");
  dir.write("UTCONFIG.DAT", config_with_station(2, "Office"));
  int16_t result = -1;
  load(&result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(station_loaded);
  EXPECT_STREQ(working_date(), "01/02/95");
  // The file goes before the second load, which leaves that load only the record already in memory
  // to work from.
  std::remove(dir.file("UTCONFIG.DAT").c_str());
  load(&result);
  EXPECT_EQ(result, 0);
}

TEST_F(StationRecordTest, LockedConfigurationShowsTheNoticeOnceAndLeavesOnQ) {
  dir.write("UTCONFIG.DAT", config_with_station(0, "Office"));
  std::string console = dir.file("console.txt");
  std::string keys = dir.file("keys.txt");
  dir.write("keys.txt", "q");
  std::string name = dir.file("UTCONFIG.DAT");
  // The child holds the file itself with deny_all, so its own load meets the lock. The statuses
  // name the step that went wrong: 3 the lock, 4 the redirection, 5 a load that came back instead
  // of quitting. Status 0 is the expected end on Q, typed here in lower case.
  EXPECT_EXIT(
      {
        int16_t holder = platform::dos_open(name.c_str(), platform::Share::deny_all);
        if (holder < 0) _exit(3);
        if (!freopen(console.c_str(), "w", stdout) || !freopen(keys.c_str(), "r", stdin)) _exit(4);
        int16_t result = -1;
        load(&result);
        _exit(5);
      },
      ::testing::ExitedWithCode(0), "");
  std::string text = dir.read("console.txt");
  // The whole console text is compared, so a second copy of the notice would fail the test.
  EXPECT_EQ(text, "\r\n\aThe " + name + " file is locked. Another station may be"
                  "\r\nusing Utility Program 2, Specify Station. Processing"
                  "\r\nwill continue as soon as the file is unlocked."
                  "\r\n         Press 'Q' to Quit\r\n");
}

}  // namespace
