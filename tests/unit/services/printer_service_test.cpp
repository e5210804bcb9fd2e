// Printer selection, printing and closing by operating-system type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/station.h"
#include "platform/dos_file.h"
#include "platform/probe.h"
#include "records/file_service.h"
#include "shell/startup.h"
#include "tests/support/platform_station.h"
#include "tests/support/services_fixture.h"

namespace {

// Selects, prints to and closes the printer under different os_type values, then checks the result
// codes, printer_state() and the bytes that arrived. The fixture points the LPT1, LPT2 and COM1
// environment variables at files in a temporary directory, so output() can read back what a device
// received. The service state and the environment are process-wide, so SetUp resets the services
// and TearDown closes the printer and removes the variables. Tests set the type first, because
// selection depends on it.
class PrinterServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_test::reset_services_state();
    setenv("LPT1", (std::string(dir.path()) + "lpt1.out").c_str(), 1);
    setenv("LPT2", (std::string(dir.path()) + "lpt2.out").c_str(), 1);
    setenv("COM1", (std::string(dir.path()) + "com1.out").c_str(), 1);
  }
  void TearDown() override {
    fs_printer_close();
    for (const char* name : {"LPT1", "LPT2", "COM1"}) unsetenv(name);
    platform::reset_handles_for_tests();
  }
  std::string output(const char* name) const {
    return platform_test::file_bytes(std::string(dir.path()) + name);
  }
  platform_test::TempDir dir;
};

TEST_F(PrinterServiceTest, PrintingWithoutSelectionUsesLpt1AndCloses) {
  // With no selection before it, the print call opens LPT1 itself and closes it again: the handle
  // is back to -1 while the device name stays.
  EXPECT_EQ(fs_print("hello", 5), FS_OK);
  EXPECT_EQ(output("lpt1.out"), "hello");
  EXPECT_EQ(printer_state().handle, -1);
  EXPECT_STREQ(printer_state().device, "LPT1");
}

TEST_F(PrinterServiceTest, SelectionByType) {
  struct Case {
    int16_t os;
    int16_t highest;
    int16_t number;
    bool system_printers;
    int16_t result;
    int16_t number_after;
    int16_t handle;      // -2: a device handle of its own
    const char* device;
  } cases[] = {
      {5, 5, 0, false, FS_OK, 1, -2, "LPT1"},
      {5, 5, 2, false, FS_OK, 2, -2, "LPT2"},
      {5, 5, 4, false, FS_OK, 4, -2, "COM1"},
      {5, 5, 3, false, FS_BAD_PATH, 3, -1, "LPT3"},   // LPT3 is not set up
      {5, 5, 6, false, FS_BAD_PATH, 6, -1, ""},       // above the highest number
      {5, 5, -1, false, FS_BAD_PATH, -1, -1, ""},
      {19, 5, 0, false, FS_OK, 1, -2, "LPT1"},
      {6, 3, 2, false, FS_OK, 2, 4, ""},
      {6, 3, 0, false, FS_OK, 0, 4, ""},
      {7, 7, 5, false, FS_OK, 5, 4, "PRN"},
      {23, 5, 0, false, FS_PRINTER_REFUSED, 1, -1, ""},
      {23, 5, 2, true, FS_OK, 2, 4, ""},
      {8, 5, 1, false, FS_BAD_PATH, 1, -1, ""},       // no earlier selection
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.os << " number " << c.number);
    // Each row starts from fresh state. The type 8 row depends on this, as a device left by an
    // earlier row would change its result.
    reset_file_services_for_tests();
    os_type = c.os;
    highest_printer_number = c.highest;
    platform::probe().system_printers = c.system_printers;
    // The call writes the number back, so it gets a copy: under type 5 a 0 becomes 1, under type 6
    // it stays 0.
    int16_t number = c.number;
    EXPECT_EQ(fs_printer_select(&number), c.result);
    EXPECT_EQ(number, c.number_after);
    if (c.handle == -2) {
      EXPECT_GE(printer_state().handle, 0);
      EXPECT_NE(printer_state().handle, platform::kPrinterHandle);
    } else {
      EXPECT_EQ(printer_state().handle, c.handle);
    }
    EXPECT_STREQ(printer_state().device, c.device);
    // Closing gives FS_OK even after a refused selection, when no handle is open.
    EXPECT_EQ(fs_printer_close(), FS_OK);
    EXPECT_EQ(printer_state().handle, -1);
  }
}

TEST_F(PrinterServiceTest, OtherTypesReopenTheEarlierDevice) {
  int16_t number = 2;
  ASSERT_EQ(fs_printer_select(&number), FS_OK);
  fs_printer_close();
  os_type = 8;
  number = 1;
  // Type 8 takes the device from the earlier selection and not from the number: 1 is asked for,
  // yet the text lands in lpt2.out.
  EXPECT_EQ(fs_printer_select(&number), FS_OK);
  EXPECT_EQ(fs_print("again", 5), FS_OK);
  fs_printer_close();
  EXPECT_EQ(output("lpt2.out"), "again");
}

TEST_F(PrinterServiceTest, NoPrinterGivesMinusTen) {
  unsetenv("LPT1");
  // Copied into a string because the setenv below may invalidate the pointer getenv returned.
  const std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
  setenv("PATH", "/nonexistent", 1);   // no lp to fall back on
  EXPECT_EQ(fs_print("x", 1), FS_NO_PRINTER);
  os_type = 23;
  EXPECT_EQ(fs_print("x", 1), FS_NO_PRINTER);
  EXPECT_EQ(printer_state().handle, -1);
  setenv("PATH", path.c_str(), 1);
}

TEST_F(PrinterServiceTest, SelectingAgainClosesTheOpenPrinter) {
  int16_t number = 1;
  ASSERT_EQ(fs_printer_select(&number), FS_OK);
  const int16_t first = printer_state().handle;
  number = 2;
  ASSERT_EQ(fs_printer_select(&number), FS_OK);
  EXPECT_EQ(fs_print("two", 3), FS_OK);
  EXPECT_EQ(printer_state().handle, first);   // the first handle was freed and reused
  fs_printer_close();
  EXPECT_EQ(output("lpt2.out"), "two");
  // LPT1 was selected but replaced before anything was printed.
  EXPECT_EQ(output("lpt1.out"), "");
}

}  // namespace
