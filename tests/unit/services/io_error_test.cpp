// The error mapping of the file services.
#include <gtest/gtest.h>

#include <cerrno>

#include "records/file_service.h"
#include "tests/support/services_fixture.h"

namespace {

// Checks how map_io_error turns a service code, an errno value and a DOS error number into one
// status. The pair of code and errno is looked up first, then the pair of code and DOS error. A
// code with no table gives FS_UNCLASSIFIED silently, while a known code with no matching pair also
// prints a report and waits for a key.
class IoErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { services_test::reset_services_state(); }
};

TEST_F(IoErrorTest, TablesByConditionThenDosError) {
  // The same errno can map differently by code: EACCES is FS_DENIED for 0, FS_NOT_FOUND for 1 and
  // FS_LOCKED for 4. For code 2, DOS error 255 alone gives FS_NOT_FOUND, so FS_DENIED in the row
  // with EACCES and 255 shows that errno is tried first.
  struct Case {
    int16_t code;
    int error;
    int dos;
    int16_t result;
  } cases[] = {
      // By errno condition.
      {0, ENOENT, 0, FS_NOT_FOUND}, {0, EEXIST, 0, FS_EXISTS},   {0, EACCES, 0, FS_DENIED},
      {0, ENOTDIR, 0, FS_NOT_FOUND}, {0, EMFILE, 0, FS_TOO_MANY}, {0, ENOSPC, 0, FS_DISK_FULL},
      {0, EXDEV, 0, FS_BAD_PATH},
      {1, ENOENT, 0, FS_NOT_FOUND}, {1, EACCES, 0, FS_NOT_FOUND}, {1, ENOTDIR, 0, FS_NOT_FOUND},
      {1, EXDEV, 0, FS_BAD_PATH},
      {2, ENOENT, 0, FS_NOT_FOUND}, {2, EEXIST, 0, FS_EXISTS},   {2, EACCES, 0, FS_DENIED},
      {2, EMFILE, 0, FS_TOO_MANY},  {2, ENOSPC, 0, FS_DISK_FULL}, {2, EBADF, 0, FS_DENIED},
      {2, EXDEV, 0, FS_BAD_PATH},
      {3, EBADF, 0, FS_BAD_HANDLE},
      {4, EBADF, 0, FS_BAD_HANDLE}, {4, ENOSPC, 0, FS_DISK_FULL}, {4, EACCES, 0, FS_LOCKED},
      {4, EAGAIN, 0, FS_LOCKED},
      {5, EBADF, 0, FS_BAD_HANDLE}, {5, EFBIG, 0, FS_DISK_FULL}, {5, ENOSPC, 0, FS_DISK_FULL},
      {5, EACCES, 0, FS_LOCKED},
      {6, EBADF, 0, FS_BAD_HANDLE}, {6, EACCES, 0, FS_LOCKED},   {6, EDEADLOCK, 0, FS_LOCKED},
      {6, EAGAIN, 0, FS_LOCKED},    {7, EDEADLOCK, 0, FS_LOCKED},
      // A read-only file system is an access failure.
      {0, EROFS, 19, FS_DENIED},    {1, EROFS, 19, FS_DENIED},   {2, EROFS, 19, FS_DENIED},
      // The errno pair wins over the DOS pair.
      {2, EACCES, 255, FS_DENIED},
      // No errno pair: by DOS error; a negative errno goes straight to the DOS table.
      {0, EINVAL, 15, FS_BAD_PATH},  {0, -1, 152, FS_BAD_PATH},   {0, -1, 156, FS_NOT_FOUND},
      {1, -1, 15, FS_BAD_PATH},      {1, -1, 128, FS_DENIED},     {1, -1, 152, FS_BAD_PATH},
      {1, -1, 156, FS_NOT_FOUND},    {1, -1, 255, FS_NOT_FOUND},
      {2, -1, 5, FS_DENIED},         {2, -1, 15, FS_BAD_PATH},    {2, -1, 128, FS_DENIED},
      {2, -1, 129, FS_TOO_MANY},     {2, -1, 142, FS_DENIED},     {2, -1, 152, FS_BAD_PATH},
      {2, -1, 157, FS_TOO_MANY},     {2, -1, 255, FS_NOT_FOUND},
      {4, EINVAL, 162, FS_LOCKED},   {5, -1, 162, FS_LOCKED},
      {6, -1, 1, FS_OK},             {6, -1, 2, FS_LOCKED},       {6, -1, 33, FS_LOCKED},
      {7, -1, 128, FS_LOCKED},       {7, -1, 162, FS_LOCKED},     {6, -1, 253, FS_OK},
      {7, -1, 255, FS_LOCKED},
      // Codes in neither table: 11 at once.
      {13, ENOENT, 2, FS_UNCLASSIFIED}, {8, EACCES, 5, FS_UNCLASSIFIED},
      {-3, ENOENT, 2, FS_UNCLASSIFIED},
  };
  // One capture spans all rows, so a single row falling through to the report would leave text
  // here.
  services_test::ConsoleCapture console;
  for (const Case& c : cases) {
    EXPECT_EQ(map_io_error(c.code, c.error, c.dos), c.result)
        << "code " << c.code << " errno " << c.error << " dos " << c.dos;
  }
  EXPECT_EQ(console.text(), "");
}

TEST_F(IoErrorTest, UnclassifiedFailureIsReportedAndWaitsForOneKey) {
  struct Case {
    int16_t code;
    int error;
    int dos;
    const char* report;
  } cases[] = {
      {3, EIO, 6, "\r\nUnknown Error:Function Code:3: errno:5: doserrno:6:\r\nTouch RTN:"},
      {2, 9999, 3,
       "\r\nUnknown Error:Function Code:2: errno:9999: doserrno:3:\r\nTouch RTN:"},
      {4, -1, 0, "\r\nUnknown Error:Function Code:4: errno:-1: doserrno:0:\r\nTouch RTN:"},
  };
  for (const Case& c : cases) {
    // The key must be queued before the call, which waits for it after printing.
    services_test::feed_keys("\r");
    // Created anew in each round, so the text compared belongs to this case alone.
    services_test::ConsoleCapture console;
    EXPECT_EQ(map_io_error(c.code, c.error, c.dos), FS_UNCLASSIFIED);
    EXPECT_EQ(console.text(), c.report);
  }
}

}  // namespace
