// Printer devices from the environment: a file, a pipe into a command, unset devices.
#include "platform/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos_file.h"
#include "tests/support/platform_station.h"

using namespace platform;
using platform_test::TempDir;

namespace {

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_handles_for_tests();
    for (const char* device : {"LPT1", "LPT2", "COM1", "PRN"}) unsetenv(device);
    // Two tests replace PATH; TearDown puts it back even when an ASSERT leaves the test early.
    saved_path_ = getenv("PATH") ? getenv("PATH") : "";
  }
  void TearDown() override {
    reset_handles_for_tests();
    setenv("PATH", saved_path_.c_str(), 1);
    for (const char* device : {"LPT1", "LPT2", "COM1", "PRN"}) unsetenv(device);
  }

  std::string read_file(const std::string& path) const { return platform_test::file_bytes(path, "<missing>"); }

  TempDir dir_;
  std::string saved_path_;
};

TEST_F(PrinterTest, AFilePathIsAppendedTo) {
  std::string out = std::string(dir_.path()) + "lpt2.txt";
  setenv("LPT2", out.c_str(), 1);
  // Each round opens the device anew: an open that truncated would leave only "second\n".
  for (const char* text : {"first\n", "second\n"}) {
    int16_t h = printer_open("LPT2");
    // DOS keeps handles 0 to 4 for the standard devices, so an opened printer gets 5 or above.
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos_write(h, text, strlen(text)), static_cast<int32_t>(strlen(text)));
    EXPECT_EQ(dos_close(h), 0);
  }
  EXPECT_EQ(read_file(out), "first\nsecond\n");
}

TEST_F(PrinterTest, APipeFeedsTheCommandAndCloseWaitsForIt) {
  std::string out = std::string(dir_.path()) + "piped.txt";
  std::string command = "|tr a-z A-Z > '" + out + "'";
  setenv("COM1", command.c_str(), 1);
  int16_t h = printer_open("COM1");
  ASSERT_GE(h, 5);
  EXPECT_EQ(dos_write(h, "pay types\n", 10), 10);
  EXPECT_EQ(dos_close(h), 0);
  // Read straight after the close, the file is sure to be complete only because the close waited
  // for the command to end.
  EXPECT_EQ(read_file(out), "PAY TYPES\n");
}

TEST_F(PrinterTest, ADeadPipeIsAFailedWrite) {
  setenv("LPT1", "|exit 0", 1);
  int16_t h = printer_open("LPT1");
  ASSERT_GE(h, 5);
  usleep(50000);  // the command has ended by now
  std::string line(4096, 'x');
  int32_t written = 0;
  // Up to 64 writes of 4096 bytes, 256 KiB in all, stopping at the first failure. EPIPE can be
  // seen only if SIGPIPE does not end the process first.
  for (int i = 0; i < 64 && written >= 0; ++i) written = dos_write(h, line.data(), line.size());
  EXPECT_EQ(written, -1);
  EXPECT_EQ(last_errno(), EPIPE);
  EXPECT_EQ(dos_close(h), 0);
}

TEST_F(PrinterTest, UnsetDevicesFailLikeAbsentOnes) {
  // LPT1 and PRN would otherwise find the host's own lp and open.
  setenv("PATH", dir_.path(), 1);  // no lp here
  for (const char* device : {"LPT1", "PRN", "LPT2", "COM1"}) {
    EXPECT_EQ(printer_open(device), -1) << device;
    EXPECT_EQ(last_errno(), ENOENT) << device;
  }
}

TEST_F(PrinterTest, UnsetLpt1PrintsThroughLp) {
  std::string out = std::string(dir_.path()) + "spool.txt";
  std::string lp = std::string(dir_.path()) + "lp";
  FILE* f = fopen(lp.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fprintf(f, "#!/bin/sh\ncat > '%s'\n", out.c_str());
  fclose(f);
  // fopen creates the script without execute permission, and it could not be run as a command.
  chmod(lp.c_str(), 0755);
  // The directory comes first so that this lp is found before one of the host; the system
  // directories stay because the script needs cat.
  setenv("PATH", (std::string(dir_.path()) + ":/usr/bin:/bin").c_str(), 1);
  int16_t h = printer_open("LPT1");
  ASSERT_GE(h, 5);
  EXPECT_EQ(dos_write(h, "list\n", 5), 5);
  EXPECT_EQ(dos_close(h), 0);
  EXPECT_EQ(read_file(out), "list\n");
  EXPECT_EQ(printer_open("LPT2"), -1);  // only LPT1 and PRN fall back to lp
}

TEST_F(PrinterTest, TheStandardPrinterHandleConnectsToPrnOnItsFirstWrite) {
  std::string out = std::string(dir_.path()) + "prn.txt";
  setenv("PRN", out.c_str(), 1);
  // Setting PRN alone creates nothing; the file appears with the first write.
  EXPECT_EQ(read_file(out), "<missing>");
  EXPECT_EQ(dos_write(kPrinterHandle, "page\f", 5), 5);
  // The handle is still open here, so the bytes must reach the file without waiting for a close.
  EXPECT_EQ(read_file(out), "page\f");
}

}  // namespace
