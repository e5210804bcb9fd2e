// The output devices as the operator chooses them on row 22, and what each receives: a
// printer (through its device variable) plain and in a print mode, the default printer, a
// printer that is not set up, the terminal's auxiliary port, a file and the question when it
// exists, the screen with its pauses; and the pause keys typed while printing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "core/station.h"
#include "screen/keys.h"
#include "tests/unit/report/report_fixture.h"

namespace report_test {
namespace {

class Devices : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    // Two lines: a text and a blank one.
    write_layout({format_header(1, 6, 3, 0), band_header(1, 2), text(1, 1, 1, "line")});
    ASSERT_EQ(load_format(), 0);
  }
  void TearDown() override {
    for (const char* name : {"LPT1", "LPT2"}) unsetenv(name);
    highest_printer_number = 5;
    ReportTest::TearDown();
  }
  // Chooses the device with `typed` keys and prints band 1 once.
  int16_t print_to(const std::string& typed) {
    keys(typed);
    const int16_t result = select_output_device();
    if (result != 0) return result;
    begin_report_output();
    print_band(1, 0, 'N');
    finish_report_output();
    close_report_output();
    return 0;
  }
  // UTCONFIG.DAT with the print mode strings of printer `record` (33 + printer number).
  void printer_record(int record, const std::string& on3, const std::string& off3) {
    std::string file(810 * (record + 1), '\0');
    file.replace(810 * record + 25 + 15 * 3, on3.size(), on3);
    file.replace(810 * record + 175 + 15 * 3, off3.size(), off3);
    services_test::write_file(path("UTCONFIG.DAT"), file);
  }
};

TEST_F(Devices, Printers) {
  setenv("LPT1", path("LPT1.OUT").c_str(), 1);
  ASSERT_EQ(print_to("P\r1\r"), 0);
  // Every line ends in CR LF; a blank line goes out empty; the page is completed.
  EXPECT_EQ(platform_test::file_bytes(path("LPT1.OUT")), "line  \r\n\r\n\r\n");
  printer_record(34, "\x1b(s3B", "\x1b(s0B");
  services_test::write_file(path("LPT1.OUT"), "");
  ASSERT_EQ(print_to("3\r1\r"), 0);
  EXPECT_EQ(platform_test::file_bytes(path("LPT1.OUT")), "\x1b(s3Bline  \r\n\r\n\r\n\x1b(s0B")
      << "print mode 3: its on-string first, its off-string at the close";
  // A printer record that cannot be read sends nothing of a print mode.
  std::remove(path("UTCONFIG.DAT").c_str());
  services_test::write_file(path("LPT1.OUT"), "");
  ASSERT_EQ(print_to("3\r1\r"), 0);
  EXPECT_EQ(platform_test::file_bytes(path("LPT1.OUT")), "line  \r\n\r\n\r\n");
}

TEST_F(Devices, TheDefaultPrinterWorks) {
  // With one printer the number is not asked: the default printer 99 prints on LPT1 and
  // its print modes come from record 33.
  highest_printer_number = 1;
  setenv("LPT1", path("LPT1.OUT").c_str(), 1);
  printer_record(33, "<on>", "<off>");
  ASSERT_EQ(print_to("3\r"), 0);
  EXPECT_EQ(platform_test::file_bytes(path("LPT1.OUT")), "<on>line  \r\n\r\n\r\n<off>");
}

TEST_F(Devices, APrinterNotSetUpIsRefused) {
  // LPT2 has no variable: the message says how to set it and the device is asked again,
  // which the operator leaves (Tab backs up).
  keys("P\r2\r\t");
  EXPECT_EQ(select_output_device(), BACK_UP);
  EXPECT_EQ(report_block().device, DEVICE_NONE);
}

TEST_F(Devices, AuxPortBetweenTheStationsSequences) {
  // A station without port sequences has no aux port: the device is asked again.
  keys("A\r\t");
  EXPECT_EQ(select_output_device(), BACK_UP);
  std::memcpy(station_record + ST_AUX_ON, "\x1b[5i", 5);
  std::memcpy(station_record + ST_AUX_OFF, "\x1b[4i", 5);
  FakeConsole::output.clear();
  ASSERT_EQ(print_to("A\r"), 0);
  const std::string& out = FakeConsole::output;
  const size_t on = out.find("\x1b[5iline  \r\n\r\n\x1b[4i");
  ASSERT_NE(on, std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[5i\r\n\x1b[4i", on + 10), std::string::npos) << "the page completed at the close";
}

TEST_F(Devices, FileAndTheQuestionWhenItExists) {
  const std::string name = path("LIST.TXT");
  services_test::write_file(name, "old text\r\n");
  // An empty name is refused; N asks for the name again; Y empties the file.
  ASSERT_EQ(print_to("F\r \r" + name + "\rN\r" + name + "\rY\r"), 0);
  EXPECT_EQ(platform_test::file_bytes(name), "line  \r\n      \r\n      \r\n");
  EXPECT_EQ(report_block().output_handle, -1);
}

TEST_F(Devices, ScreenPausesEveryTwentyLines) {
  write_layout({format_header(1, 6, 30, 0), band_header(1, 1), text(1, 1, 1, "row")});
  ASSERT_EQ(load_format(), 0);
  // The device, then any key at the pause (keys typed ahead of it are dropped there).
  keys("S\rx");
  ASSERT_EQ(select_output_device(), 0);
  begin_report_output();
  FakeConsole::output.clear();
  for (int line = 1; line <= 25; ++line) print_band(-1, 0, 'N');
  const std::string& out = FakeConsole::output;
  const size_t pause = out.find("Please Enter RTN To Continue:");
  ASSERT_NE(pause, std::string::npos);
  size_t rows_before = 0;
  for (size_t at = out.find("row"); at < pause; at = out.find("row", at + 1)) ++rows_before;
  EXPECT_EQ(rows_before, 20u);
  EXPECT_EQ(FakeConsole::next, FakeConsole::input.size()) << "the pause read its key";
  close_report_output();
}

TEST_F(Devices, PauseKeysWhilePrinting) {
  to_file();
  begin_report_output();
  // 's' pauses after the first line; C goes on with the file opened again at its end.
  keys("sC");
  print_band(1, 0, 'N');
  EXPECT_EQ(FakeConsole::next, 2u);
  EXPECT_NE(FakeConsole::output.find("Select- Continue,Abort Print,Module Menu:"), std::string::npos);
  print_band(1, 0, 'N');
  // "!!" ends the checks: a later 's' is not read.
  keys("!!");
  check_report_keys();
  keys("s");
  check_report_keys();
  print_band(1, 0, 'N');
  EXPECT_EQ(FakeConsole::next, 0u);
  finish_report_output();
  close_report_output();
  EXPECT_EQ(output(), "line  \r\n      \r\nline  \r\n      \r\nline  \r\n      \r\n");
}

}  // namespace
}  // namespace report_test
