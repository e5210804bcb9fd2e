// Company, working date and authorization: damaged and hostile company data, typed dates and
// codes, the common program start, and the header drawn from what they leave.
#include <sys/stat.h>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include "core/app_state.h"
#include "core/process.h"
#include "core/show_message.h"
#include "core/station.h"
#include "core/text_value.h"
#include "screen/keys.h"
#include "screen/screen_print.h"
#include "screen/video.h"
#include "shell/company.h"
#include "shell/header_menu.h"
#include "shell_fixture.h"

namespace {

// The operator: keys from `keys`; running out of them means the code under test asked for
// more than the case gave, which must not hang the test.
std::string keys;
size_t key_position = 0;
std::string output;
int read_key() {
  if (key_position < keys.size()) return static_cast<uint8_t>(keys[key_position++]);
  std::fprintf(stderr, "the keys ran out: %s\n%s\n", keys.c_str(), output.c_str());
  std::abort();
}
bool key_waiting() { return key_position < keys.size(); }
void write_output(const char* bytes, int length) { output.append(bytes, static_cast<size_t>(length)); }
void flush_output() {}
const ConsolePort kPort{read_key, key_waiting, write_output, flush_output};

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A company data file: record 0 (number, name, title), record 1 (programs 0..9 on path 1),
// record 2 (authorization codes as pairs of number and code).
std::string company_file(const char* number, const char* name,
                         std::initializer_list<std::pair<int, int>> codes = {}) {
  std::string file(3 * 216, '\0');
  std::memcpy(&file[0], number, 2);
  std::memcpy(&file[3], name, std::strlen(name));
  std::memcpy(&file[189], "Solvanter+ Grande", 17);
  for (int n = 0; n <= 9; ++n) file[216 + n] = 1;
  for (const auto& [n, code] : codes) {
    file[432 + 2 * n] = static_cast<char>(code >> 8);
    file[432 + 2 * n + 1] = static_cast<char>(code & 0xff);
  }
  return file;
}

std::string application_table(const char* company) {
  std::string record(128, '\0');
  std::memcpy(&record[0], "QPAY", 4);
  for (int s = 0; s < 32; ++s) std::memcpy(&record[5 + 3 * s], company, 2);
  return shell_test::table_header(128, 2, 1, 1, 1) + record;
}

// UTCONFIG.DAT with station 0 set up.
std::string configuration(const char* date) {
  std::string file(2 * 810, '\0');
  std::memcpy(&file[810], "Office", 6);
  file[810 + ST_BOX_HORIZONTAL] = '-';
  std::memcpy(&file[810 + ST_WORKING_DATE], date, 8);
  return file;
}

// Row r of the screen as drawn (the shadow holds character << 8 | flags per cell; a cleared
// cell holds 0).
std::string screen_row(int r) {
  std::string text;
  for (int c = 0; c < 80; ++c) {
    auto character = static_cast<char>(static_shadow()[r * 80 + c] >> 8);
    text += character == 0 ? ' ' : character;
  }
  return text;
}

std::function<void()> program_body;
void test_program() { program_body(); }
const ProgramBinding kPrograms[] = {{"QPAY00", test_program}, {nullptr, nullptr}};

class CompanyTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    env.set("TERMNO", "0");
    reset_screen_for_tests();
    set_console_port_for_tests(&kPort);
    std::strcpy(app.application_code, "QPAY");
    std::strcpy(app.version_text, "02.00");
    std::strcpy(app.program_title, "Payroll");
    type("");
  }
  void TearDown() override {
    set_console_port_for_tests(nullptr);
    ShellTest::TearDown();
  }
  static void type(const std::string& typed) {
    keys = typed;
    key_position = 0;
    output.clear();
  }
  // The station record of UTCONFIG.DAT, loaded.
  void load_station(const char* date = "01/02/95") {
    dir.write("UTCONFIG.DAT", configuration(date));
    ASSERT_EQ(load_station_record(), 0);
  }
  // Runs `body` as program QPAY00; gives the request it left ("" when it returned).
  std::string run_program(std::function<void()> body) {
    install_executable("QPAY0002.OVR", kPrograms);
    program_body = std::move(body);
    pending_request[0] = 0;
    int16_t status = -1;
    dispatch_request("QPAY0002.OVR", &status);
    return pending_request;
  }
  bool company_record_is_zero() const {
    for (uint8_t b : app.company_record)
      if (b != 0) return false;
    return true;
  }
};

TEST_F(CompanyTest, CompanyFileShorterThanItsRecords) {
  message_hold = 1;
  const std::string whole = company_file("01", "Acme", {{1, 777}});
  static const struct { size_t length; bool record0; } cases[] = {
      {0, false}, {100, false}, {216, true}, {432, true}, {432 + 100, true},
  };
  for (const auto& c : cases) {
    dir.write("QPAY01DS.DAT", whole.substr(0, c.length));
    std::memset(app.company_record, 0xee, sizeof app.company_record);
    int16_t loaded = load_company_record("QPAY", "01");
    if (c.record0) {
      EXPECT_EQ(loaded, 0) << c.length;
      EXPECT_STREQ(reinterpret_cast<char*>(app.company_record + 3), "Acme") << c.length;
    } else {
      EXPECT_EQ(loaded, 5) << c.length;
      EXPECT_TRUE(company_record_is_zero()) << c.length;
    }
    // Without the codes record the program is not let in.
    EXPECT_EQ(check_authorization("QPAY", "01", 1), 5) << c.length;
  }
  std::remove(dir.file("QPAY01DS.DAT").c_str());
  EXPECT_EQ(load_company_record("QPAY", "01"), 66);
  EXPECT_EQ(check_authorization("QPAY", "01", 1), 66);
}

TEST_F(CompanyTest, CompanyNumbersThatAreNoNameNeverReachTheFileSystem) {
  // Files that an unchecked number would name: "QPAY." + "/DS.DAT" and "QPAY..DS.DAT".
  ASSERT_EQ(mkdir(dir.file("QPAY.").c_str(), 0700), 0);
  dir.write("QPAY./DS.DAT", company_file("./", "Planted"));
  dir.write("QPAY..DS.DAT", company_file("..", "Planted"));
  dir.write("QPAY01DS.DAT", company_file("01", "Acme"));
  for (const char* company : {"./", "..", "0", "", "01/", "0 ", "\x01" "1", "01\n"}) {
    EXPECT_EQ(load_company_record("QPAY", company), 66) << company;
    EXPECT_TRUE(company_record_is_zero()) << company;
    EXPECT_EQ(check_authorization("QPAY", company, 1), 66) << company;
    char name[kFileNameLength] = "x";
    company_file_name(name, "QPAY", company);
    EXPECT_STREQ(name, "") << company;
  }
  // The same number coming from the application table at a program start.
  load_station();
  dir.write("UTAPPLTB.DAT", application_table("./"));
  int16_t result = -1;
  EXPECT_EQ(run_program([&] { result = program_start(); }), "");
  EXPECT_EQ(result, 66);
  EXPECT_TRUE(company_record_is_zero());
}

TEST_F(CompanyTest, AuthorizationCodeIsTypedBlind) {
  dir.write("QPAY01DS.DAT",
            company_file("01", "Acme", {{1, 9876}, {7, 0}, {AUTH_DELETE, 4321}, {99, 12345}}));
  static const struct { int16_t n; const char* typed; int16_t result; } cases[] = {
      {1, "9876\r", 0},     {1, "9875\r", 22},   {1, "\r", 22},
      {7, "", 0},           // no code: no prompt
      {99, "123456\r", 0},  // the sixth key only rings
      {99, "1234\r", 22},   {AUTH_DELETE, "4321\r", 0}, {105, "", 22}, {-1, "", 22},
  };
  for (const auto& c : cases) {
    type(c.typed);
    EXPECT_EQ(check_authorization("QPAY", "01", c.n), c.result) << c.n << " " << c.typed;
    EXPECT_EQ(key_position, keys.size()) << c.n << " " << c.typed;
    size_t typed = std::strlen(c.typed) > 0 ? std::strlen(c.typed) - 1 : 0;
    EXPECT_EQ(count(output, "X"), std::min<size_t>(typed, 5)) << c.n << " " << c.typed;
    EXPECT_EQ(output.find("987"), std::string::npos);
    EXPECT_EQ(output.find("123"), std::string::npos);
    EXPECT_EQ(output.find("432"), std::string::npos);
  }
  type("9876\r");
  check_authorization("QPAY", "01", 1);
  EXPECT_NE(output.find("Enter Company 01's Authorization For Program QPAY01:"), std::string::npos);
  type("4321\r");
  check_authorization("QPAY", "01", AUTH_DELETE);
  EXPECT_NE(output.find("Enter Company 01's Authorization For Delete:"), std::string::npos);
  EXPECT_NE(output.find("Delete Selected."), std::string::npos);
  type("123456\r");
  check_authorization("QPAY", "01", 99);
  EXPECT_EQ(count(output, "\a"), 1u);
}

TEST_F(CompanyTest, ProgramStartWithAWrongCodeGoesBackToTheModuleMenu) {
  load_station();
  dir.write("UTAPPLTB.DAT", application_table("01"));
  dir.write("QPAY01DS.DAT", company_file("01", "Acme", {{3, 777}}));
  app.program_number = 3;
  // Without a message file the message asks for RTN; then the refusal waits for RTN too.
  type("776\r\r\r");
  int16_t result = -1;
  EXPECT_EQ(run_program([&] { result = program_start(); }), "QPAY0002.OVR");
  EXPECT_EQ(result, -1);
  EXPECT_NE(output.find(":0/22 "), std::string::npos) << output;
  type("777\r");
  EXPECT_EQ(run_program([&] { result = program_start(); }), "");
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(app.company_number, "01");
  EXPECT_STREQ(reinterpret_cast<char*>(app.company_record + 3), "Acme");
}

TEST_F(CompanyTest, InvalidDatesAreRefusedUntilAValidOne) {
  load_station("01/02/95");
  message_hold = 1;   // message 62 for each refused form, not shown
  // Each refused form, then a valid one; the date field starts from the working date and
  // RTN ends it at the cursor.
  const char* const refused[] = {"1/2",      "12345",    "1234567", "1301",     "0132",
                                 "13/01/95", "00/15/95", "02/30/95", "AB/CD/EF", "00/00/00",
                                 "12/32/95", "04/31/95"};
  std::string typed;
  for (const char* r : refused) typed += std::string(r) + "\r";
  type(typed + "03/15/95\r");
  EXPECT_EQ(enter_new_date(), 0);
  EXPECT_EQ(key_position, keys.size());
  EXPECT_STREQ(working_date(), "03/15/95");
  EXPECT_EQ(count(output, "Enter New Date"), std::size(refused) + 1);
  EXPECT_EQ(dir.read("UTCONFIG.DAT").substr(810 + 786, 8), "03/15/95");
  // A date of the 2000s, and the short forms that take the rest from the working date.
  type("1231\r");
  EXPECT_EQ(enter_new_date(), 0);
  EXPECT_STREQ(working_date(), "12/31/95");
  type("02.29.04\r");
  EXPECT_EQ(enter_new_date(), 0);
  EXPECT_STREQ(working_date(), "02.29.04");
}

TEST_F(CompanyTest, DatesNeedTheStationRecordInItsFile) {
  type("03/15/95\r");
  EXPECT_EQ(enter_new_date(), 62);   // no station record loaded
  message_hold = 1;
  load_station("01/02/95");
  // UTCONFIG.DAT shorter than this station's record, then missing.
  dir.write("UTCONFIG.DAT", configuration("01/02/95").substr(0, 810 + 400));
  EXPECT_EQ(set_date_from_system(), 5);
  EXPECT_STREQ(working_date(), "01/02/95");
  std::remove(dir.file("UTCONFIG.DAT").c_str());
  EXPECT_EQ(set_date_from_system(), 1);
  type("\r");
  EXPECT_EQ(enter_new_date(), 1);
  // With the file back the system date is taken and stored twice over.
  dir.write("UTCONFIG.DAT", configuration("01/02/95"));
  EXPECT_EQ(set_date_from_system(), 0);
  std::string stored = dir.read("UTCONFIG.DAT");
  EXPECT_EQ(stored.substr(810 + 786, 8), std::string(working_date()));
  EXPECT_EQ(stored.substr(810 + 795, 8), std::string(working_date()));
  EXPECT_NE(std::string(working_date()), "01/02/95");
}

TEST_F(CompanyTest, NewCompanyIsCheckedThenRecorded) {
  load_station();
  dir.write("UTAPPLTB.DAT", application_table("01"));
  dir.write("QPAY01DS.DAT", company_file("01", "Acme"));
  dir.write("QPAY02DS.DAT", company_file("02", "Second Works   "));
  std::strcpy(app.company_number, "01");
  message_hold = 1;
  // Refused: not two letters or digits, company 00, no such company; then 02.
  type("./\r00\r7\r77\r02\r");
  EXPECT_EQ(enter_new_company(), 0);
  EXPECT_EQ(key_position, keys.size());
  EXPECT_EQ(count(output, "Enter New Company Number"), 5u);
  EXPECT_STREQ(app.company_number, "02");
  char company[3];
  EXPECT_EQ(station_company("QPAY", company), 0);
  EXPECT_STREQ(company, "02");
  // The header shows it without the trailing blanks; company 00 shows no company part.
  draw_header(0);
  EXPECT_NE(screen_row(1).find("- 02-Second Works -"), std::string::npos) << screen_row(1);
  EXPECT_EQ(screen_row(0).substr(55, 25), "Ver.QPAY00:02.00 01/02/95");
  std::strcpy(app.company_number, "00");
  draw_header(0);
  EXPECT_EQ(screen_row(1), std::string(80, '-'));
  // Backing out keeps the company.
  std::strcpy(app.company_number, "02");
  type("\t");
  EXPECT_EQ(enter_new_company(), BACK_UP);
  EXPECT_STREQ(app.company_number, "02");
}

TEST_F(CompanyTest, HeaderModes) {
  load_station();
  dir.write("QPAY01DS.DAT", company_file("01", std::string(185, 'N').c_str()));
  std::strcpy(app.company_number, "01");
  ASSERT_EQ(load_company_record("QPAY", "01"), 0);
  draw_header(-1);
  screen_print_at(5, 3, ATTR_NORMAL, "kept");
  draw_header(-2);   // over the present screen
  EXPECT_EQ(screen_row(5).substr(3, 4), "kept");
  EXPECT_EQ(screen_row(0).substr(0, 17), "Solvanter+ Grande");
  EXPECT_EQ(screen_row(0).substr(37, 7), "Payroll");
  EXPECT_EQ(screen_row(21).substr(0, 12), "-----F1=Help");
  // A name longer than the row stays on it.
  EXPECT_EQ(screen_row(2).find('N'), std::string::npos) << screen_row(2);
  draw_header(0);    // cleared first
  EXPECT_EQ(screen_row(5).substr(3, 4), "    ");
  draw_header(-1);   // only cleared
  EXPECT_EQ(screen_row(0), std::string(80, ' '));
  EXPECT_EQ(screen_row(21), std::string(80, ' '));
}

TEST_F(CompanyTest, UtilityApplicationHasItsBuiltInCompany) {
  EXPECT_EQ(load_company_record("UTIL", "07"), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(app.company_record + 3), "Quarn Systems, Inc.");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(app.company_record), 2), "00");
  EXPECT_EQ(load_company_record("QPAY", "00"), 0);
  EXPECT_TRUE(company_record_is_zero());
}

}  // namespace
