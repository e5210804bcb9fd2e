// DOS handles, sharing modes, region locks and their refusals between real processes.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "tests/support/platform_station.h"

using namespace platform;
using platform_test::OtherStation;
using platform_test::TempDir;

namespace {

// The tests open, create, read and write files in a temporary directory through the dos_ calls,
// then check the results through the host's own view of the files or through last_errno and
// last_dos_error. The handle table is shared by the whole process, so it is reset around every
// test; the exact handle numbers expected below depend on that.
class DosFileTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_handles_for_tests(); }
  void TearDown() override { reset_handles_for_tests(); }

  std::string name(const char* file) const { return std::string(dir_.path()) + file; }

  // Creates the file with the text through the host, outside the handle table.
  void make_file(const char* file, const std::string& text) const {
    int fd = open(name(file).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }

  // The "<missing>" text keeps a file that does not exist apart from one that is empty.
  std::string contents(const char* file) const { return platform_test::file_bytes(name(file), "<missing>"); }

  TempDir dir_;
};

TEST_F(DosFileTest, StandardHandlesAreOpenAtStart) {
  for (int16_t h = 0; h <= kPrinterHandle; ++h) EXPECT_TRUE(dos_handle_open(h)) << h;
  for (int16_t h = 0; h < 3; ++h) EXPECT_EQ(dos_host_fd(h), h);
  EXPECT_FALSE(dos_handle_open(5));
  char buffer[4];
  // The auxiliary device accepts all the bytes written and reads as at end of file.
  EXPECT_EQ(dos_write(kAuxHandle, "abc", 3), 3);
  EXPECT_EQ(dos_read(kAuxHandle, buffer, sizeof buffer), 0);
}

TEST_F(DosFileTest, NewHandlesTakeTheLowestFreeNumberAndTheTwentyFirstFails) {
  make_file("FILE.DAT", "x");
  std::string file = name("FILE.DAT");
  EXPECT_EQ(dos_open(file.c_str(), Share::deny_none), 5);
  EXPECT_EQ(dos_open(file.c_str(), Share::deny_none), 6);
  // Handle 6 stays open, so getting 5 next shows that the lowest gap is filled, not the number
  // after the highest.
  EXPECT_EQ(dos_close(5), 0);
  EXPECT_EQ(dos_open(file.c_str(), Share::deny_none), 5);
  // A standard handle's number is given out again too once it is closed.
  EXPECT_EQ(dos_close(kAuxHandle), 0);
  EXPECT_EQ(dos_open(file.c_str(), Share::deny_none), kAuxHandle);
  // By now 0 to 6 are all taken, so each open adds one until the table is full.
  for (int16_t expected = 7; expected < kHandleCount; ++expected)
    ASSERT_EQ(dos_open(file.c_str(), Share::deny_none), expected);
  EXPECT_EQ(dos_open(file.c_str(), Share::deny_none), -1);
  EXPECT_EQ(last_errno(), EMFILE);
  EXPECT_EQ(last_dos_error(), 4);
  // A full table must refuse before the host file is made, or a failed create would leave an empty
  // file behind.
  EXPECT_EQ(dos_create(name("NEW.DAT").c_str()), -1);
  EXPECT_EQ(last_errno(), EMFILE);
  EXPECT_EQ(contents("NEW.DAT"), "<missing>");
}

// Without the flag a descriptor would stay open in the program started by an exec. Each of the
// three ways to get a handle is checked.
TEST_F(DosFileTest, EveryDescriptorIsCloseOnExec) {
  make_file("FILE.DAT", "x");
  int16_t opened = dos_open(name("FILE.DAT").c_str(), Share::deny_all);
  int16_t created = dos_create(name("NEW.DAT").c_str());
  int16_t device = dos_open_device(name("OUT.TXT").c_str());
  for (int16_t h : {opened, created, device}) {
    ASSERT_GE(h, 0);
    EXPECT_TRUE(fcntl(dos_host_fd(h), F_GETFD) & FD_CLOEXEC) << h;
  }
}

TEST_F(DosFileTest, NamesAreUpperCasedInTheFileSystem) {
  int16_t h = dos_create(name("lower.dat").c_str());
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_write(h, "abc", 3), 3);
  EXPECT_EQ(contents("LOWER.DAT"), "abc");
  EXPECT_EQ(dos_close(h), 0);
  EXPECT_EQ(dos_delete(name("lower.dat").c_str()), 0);
  EXPECT_EQ(contents("LOWER.DAT"), "<missing>");
}

TEST_F(DosFileTest, TransfersFollowTheHandlePosition) {
  int16_t h = dos_create(name("POS.DAT").c_str());
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_write(h, "0123456789", 10), 10);
  EXPECT_EQ(dos_seek(h, 2, 0), 2);
  // The zero fill ends the three bytes read as a string for the comparison below.
  char buffer[8] = {};
  EXPECT_EQ(dos_read(h, buffer, 3), 3);
  EXPECT_STREQ(buffer, "234");
  // The read of three bytes from 2 left the position at 5, so one further is 6.
  EXPECT_EQ(dos_seek(h, 1, 1), 6);
  EXPECT_EQ(dos_seek(h, -1, 2), 9);
  EXPECT_EQ(dos_read(h, buffer, 8), 1);
  EXPECT_EQ(dos_read(h, buffer, 8), 0);  // end of file
  // Eleven back from the end of ten bytes would be position -1, which is refused.
  EXPECT_EQ(dos_seek(h, -11, 2), -1);
  EXPECT_EQ(last_errno(), EINVAL);
}

TEST_F(DosFileTest, CreateTruncatesAFileNobodyHolds) {
  make_file("OLD.DAT", "old contents");
  int16_t h = dos_create(name("OLD.DAT").c_str());
  ASSERT_GE(h, 0);
  // The handle is still open here, so the old text goes at the create and not at the close.
  EXPECT_EQ(contents("OLD.DAT"), "");
}

TEST_F(DosFileTest, FailuresKeepErrnoAndDosError) {
  std::string missing = name("MISSING.DAT");
  std::string missing_dir = name("NODIR/FILE.DAT");
  char buffer[4];
  struct Case {
    const char* what;
    std::function<int()> call;
    int errno_value;
    // Handle 12 is a valid number that is not open, while 20 is past the table; both give EBADF.
    // The auxiliary handle is open, so locking it fails with EINVAL instead.
    int dos_error;
  } cases[] = {
      {"open missing", [&] { return dos_open(missing.c_str(), Share::deny_none); }, ENOENT, 2},
      {"delete missing", [&] { return dos_delete(missing.c_str()); }, ENOENT, 2},
      {"create in missing dir", [&] { return dos_create(missing_dir.c_str()); }, ENOENT, 2},
      {"close unopened", [] { return dos_close(12); }, EBADF, 6},
      {"close out of range", [] { return dos_close(20); }, EBADF, 6},
      {"read unopened", [&] { return dos_read(9, buffer, 4); }, EBADF, 6},
      {"lock a device", [] { return dos_lock(kAuxHandle, 0, 4); }, EINVAL, 1},
  };
  for (const Case& c : cases) {
    // Clearing first keeps a case from passing on the error left by the one before.
    clear_last_error();
    EXPECT_EQ(c.call(), -1) << c.what;
    EXPECT_EQ(last_errno(), c.errno_value) << c.what;
    EXPECT_EQ(last_dos_error(), c.dos_error) << c.what;
  }
}

}  // namespace
