// File services 0 to 7, 10, 13, 14 and the dispatcher.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/dos_file.h"
#include "records/file_service.h"
#include "tests/support/platform_station.h"
#include "tests/support/services_fixture.h"

namespace {

using platform_test::file_bytes;
using services_test::write_file;

// Runs the file services against real files in a temporary directory and checks status codes,
// handles and the bytes left on disk. The services state is reset before a test and the handles
// after it, while the directory still exists, since TearDown runs before the fixture's members are
// destroyed. The create and open helpers pass a local writable copy of the path, because the
// services change the name in place. Most tests go through a handle: create or open, transfer by
// record number, close, then look at the file.
class FileServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { services_test::reset_services_state(); }
  void TearDown() override { platform::reset_handles_for_tests(); }

  // A writable copy of a name inside the temporary directory.
  std::string path(const char* name) const { return std::string(dir.path()) + name; }
  int16_t create(const char* name, int16_t mode, int16_t* handle) {
    std::string text = path(name);
    return fs_create(text.data(), mode, handle);
  }
  int16_t open(const char* name, int16_t mode, int16_t* handle) {
    std::string text = path(name);
    return fs_open(text.data(), mode, handle);
  }

  platform_test::TempDir dir;
};

// Mode 0 refuses an existing file and keeps its contents; mode 1 empties it and denies a second
// open until the handle is closed.
TEST_F(FileServiceTest, CreateByMode) {
  struct Case {
    bool exists;
    int16_t mode;
    int16_t result;
    const char* content_after;
    int16_t second_open;   // what another open (shared) gives while the handle is held
  } cases[] = {
      {true, 0, FS_EXISTS, "old contents", FS_OK},
      {true, 1, FS_OK, "", FS_DENIED},
      {false, 0, FS_OK, "", FS_OK},
      {false, 1, FS_OK, "", FS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "exists " << c.exists << " mode " << c.mode);
    if (c.exists) write_file(path("DATA.DAT"), "old contents");
    // A value that is neither a result nor -1, so the check after a refused create proves that the
    // handle was overwritten.
    int16_t handle = 99;
    EXPECT_EQ(create("DATA.DAT", c.mode, &handle), c.result);
    EXPECT_EQ(file_bytes(path("DATA.DAT")), c.content_after);
    // The mode is recorded even when the create is refused.
    EXPECT_EQ(last_open_mode(), c.mode);
    if (c.result == FS_OK) {
      int16_t other = -1;
      EXPECT_EQ(open("DATA.DAT", 0, &other), c.second_open);
      if (other >= 0) fs_close(other);
      EXPECT_EQ(fs_close(handle), FS_OK);
    } else {
      EXPECT_EQ(handle, -1);
    }
    // The later cases expect no file, so the one left by this case has to go.
    unlink(path("DATA.DAT").c_str());
  }
}

TEST_F(FileServiceTest, NamesAreUpperCasedAfterTheDirectoryOnly) {
  std::string name = std::string(dir.path()) + "emp.dat";
  int16_t handle = -1;
  ASSERT_EQ(fs_create(name.data(), 1, &handle), FS_OK);
  // The service rewrites the caller's buffer, so the name must be writable; the directory part
  // keeps its case.
  EXPECT_EQ(name, std::string(dir.path()) + "EMP.DAT");
  struct stat st;
  EXPECT_EQ(stat(path("EMP.DAT").c_str(), &st), 0);
  fs_close(handle);
}

TEST_F(FileServiceTest, OpenAndDeleteFailures) {
  int16_t handle = 5;
  EXPECT_EQ(open("MISSING.DAT", 0, &handle), FS_NOT_FOUND);
  EXPECT_EQ(handle, -1);
  // A missing directory gives the same result as a missing file.
  std::string missing = path("NODIR/X.DAT");
  EXPECT_EQ(fs_create(missing.data(), 1, &handle), FS_NOT_FOUND);
  std::string gone = path("GONE.DAT");
  EXPECT_EQ(fs_delete(gone.data()), FS_NOT_FOUND);
  EXPECT_EQ(fs_open(nullptr, 0, &handle), FS_BAD_PATH);
  EXPECT_EQ(fs_delete(nullptr), FS_BAD_PATH);
}

TEST_F(FileServiceTest, OpenWithEndBitAppends) {
  write_file(path("LOG.DAT"), "0123456789");
  int16_t handle = -1;
  ASSERT_EQ(open("LOG.DAT", 2, &handle), FS_OK);
  // Record -1 writes at the current position, which the open has put at the end: five bytes follow
  // the ten already there.
  EXPECT_EQ(fs_write("abcde", -1, 5, handle), FS_OK);
  fs_close(handle);
  EXPECT_EQ(file_bytes(path("LOG.DAT")), "0123456789abcde");
}

TEST_F(FileServiceTest, RecordTransfers) {
  int16_t handle = -1;
  ASSERT_EQ(create("REC.DAT", 1, &handle), FS_OK);
  char record[148];
  std::memset(record, 'r', sizeof record);
  // Records count from 0, so record 3 starts at 3 x 148 = 444 in the empty file and ends at 592,
  // which is four records.
  ASSERT_EQ(fs_write(record, 3, 148, handle), FS_OK);
  EXPECT_EQ(file_bytes(path("REC.DAT")).size(), 4u * 148);

  // The offset is the record number times the length of this call, not a fixed record size. Record
  // 2 with length 200 therefore covers bytes 400 to 600 and passes the end at 592.
  struct Case {
    int32_t record;
    int16_t length;
    int16_t result;
  } cases[] = {
      {3, 148, FS_OK},      // the record written
      {4, 148, FS_SHORT},   // beyond the end
      {3, 0, FS_SHORT},     // nothing asked, nothing read
      {2, 200, FS_SHORT},   // runs past the end
      {3, -4, FS_SHORT},    // a length that is no length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "record " << c.record << " length " << c.length);
    char buffer[256] = {};
    EXPECT_EQ(fs_read(buffer, c.record, c.length, handle), c.result);
  }
  char back[148];
  ASSERT_EQ(fs_read(back, 3, 148, handle), FS_OK);
  EXPECT_EQ(std::memcmp(back, record, 148), 0);
  // Record -1: the current position, which the last read left after record 3.
  EXPECT_EQ(fs_write(record, -1, 148, handle), FS_OK);
  EXPECT_EQ(file_bytes(path("REC.DAT")).size(), 5u * 148);
  fs_close(handle);
  EXPECT_EQ(fs_read(back, 0, 148, handle), FS_BAD_HANDLE);
  EXPECT_EQ(fs_write(back, 0, 148, handle), FS_BAD_HANDLE);
}

TEST_F(FileServiceTest, CloseLeavesStandardHandlesOpen) {
  // Closing one of these reports success but changes nothing; handle 3 is not protected and really
  // closes.
  for (int16_t standard : {0, 1, 2, 4}) {
    bool was_open = platform::dos_handle_open(standard);
    EXPECT_EQ(fs_close(standard), FS_OK);
    EXPECT_EQ(platform::dos_handle_open(standard), was_open) << standard;
  }
  int16_t handle = -1;
  // The new file is meant to occupy handle 3 when nothing else does; the assertion after it stops
  // the test if it got another number.
  if (!platform::dos_handle_open(3)) {
    ASSERT_EQ(create("AUX.DAT", 1, &handle), FS_OK);
  }
  ASSERT_TRUE(platform::dos_handle_open(3));
  EXPECT_EQ(fs_close(3), FS_OK);
  EXPECT_FALSE(platform::dos_handle_open(3));
  EXPECT_EQ(fs_close(17), FS_BAD_HANDLE);
}

TEST_F(FileServiceTest, DispatcherRoutesAndRefusesUnknownCodes) {
  for (int16_t code : {-1, 12, 15, 300}) EXPECT_EQ(file_service(code, {}), FS_BAD_CODE) << code;
  std::string name = path("VIA.DAT");
  int16_t handle = -1;
  FileServiceArgs create_args;
  create_args.name = name.data();
  create_args.mode = 1;
  create_args.handle_out = &handle;
  ASSERT_EQ(file_service(SVC_CREATE, create_args), FS_OK);
  char text[] = "hello";
  FileServiceArgs write_args;
  write_args.buffer = text;
  // Record 1 of length 5 starts at byte 5 of an empty file, so five zero bytes precede the text in
  // the final check.
  write_args.record = 1;
  write_args.length = 5;
  write_args.handle = handle;
  EXPECT_EQ(file_service(SVC_WRITE, write_args), FS_OK);
  FileServiceArgs seek_args;
  seek_args.handle = handle;
  seek_args.offset = -1;
  EXPECT_EQ(file_service(SVC_SEEK, seek_args), FS_UNCLASSIFIED);
  FileServiceArgs close_args;
  close_args.handle = handle;
  EXPECT_EQ(file_service(SVC_CLOSE, close_args), FS_OK);
  EXPECT_EQ(file_bytes(name), std::string(5, '\0') + "hello");
}

// A failed seek returns FS_UNCLASSIFIED without printing anything, and a seek beyond the end of an
// empty file succeeds.
TEST_F(FileServiceTest, SeekFailureIsQuiet) {
  services_test::ConsoleCapture console;
  EXPECT_EQ(fs_seek(17, 0), FS_UNCLASSIFIED);
  int16_t handle = -1;
  ASSERT_EQ(create("SEEK.DAT", 1, &handle), FS_OK);
  EXPECT_EQ(fs_seek(handle, -10), FS_UNCLASSIFIED);
  EXPECT_EQ(fs_seek(handle, 10), FS_OK);
  EXPECT_EQ(console.text(), "");
  fs_close(handle);
}

TEST_F(FileServiceTest, DateTextCarriesTheCentury) {
  struct Case {
    const char* today;
    const char* date;
  } cases[] = {
      {"1999-12-31", "12/31/99"},
      {"2005-01-15", "01.15.05"},
      {"2000-01-01", "01.01.00"},
      {"1985-07-04", "07/04/85"},
  };
  for (const Case& c : cases) {
    setenv("QPAY_TODAY", c.today, 1);
    // Eight characters of date and five of time, each with its terminator.
    char date[9];
    char time[6];
    std::memset(date, 'x', sizeof date);
    EXPECT_EQ(fs_date_time(date, time), FS_OK);
    EXPECT_STREQ(date, c.date);
    EXPECT_EQ(std::strlen(time), 5u);
    EXPECT_EQ(time[2], ':');
  }
}

}  // namespace
