// Sharing modes, create/delete refusals and region locks between two real processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_file.h"
#include "tests/support/platform_station.h"

using namespace platform;
using platform_test::OtherStation;
using platform_test::TempDir;

namespace {

// Drives the dos_* file calls against a second process and checks which opens, creates, deletes,
// locks, reads and writes are refused. SetUp() gives each test a new SHARED.DAT, and an
// OtherStation runs a lambda in the other process whose return value is read with result(). Where
// the other station has to hold something, a test checks result() before making its own calls, so
// the hold is in place by then. What the lambda leaves open stays held until release() or until
// the object goes out of scope.
constexpr const char kContents[] = "0123456789abcdefghijklmnopqrstuvwxyz";

class SharingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Called before and after each test because several tests end with a handle still open, and an
    // ASSERT can leave a test early. A leftover handle would carry its share mode or lock into the
    // next test.
    reset_handles_for_tests();
    file_ = std::string(dir_.path()) + "SHARED.DAT";
    int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The terminating NUL is left out, so the file holds 36 bytes and contents() compares equal to
    // kContents as a C string.
    ASSERT_EQ(write(fd, kContents, sizeof kContents - 1), static_cast<ssize_t>(sizeof kContents - 1));
    close(fd);
  }
  void TearDown() override { reset_handles_for_tests(); }

  std::string contents() const { return platform_test::file_bytes(file_, "<missing>"); }

  // A station holding the file open with the sharing mode; with a lock of [offset, +length)
  // when length is above 0.
  OtherStation holder(Share share, int64_t offset = 0, int64_t length = 0) const {
    // The lambda captures a copy of the path, not the fixture, so it depends on nothing the test
    // object owns.
    std::string file = file_;
    return OtherStation([file, share, offset, length] {
      int16_t h = dos_open(file.c_str(), share);
      // Failures come back as a negative errno, so the 0 the tests demand also shows the cause
      // when it is missing. On success the handle is left open, since closing it would end the
      // very hold the caller asked for.
      if (h < 0) return -last_errno();
      if (length > 0 && dos_lock(h, offset, length) != 0) return -last_errno();
      return 0;
    });
  }

  TempDir dir_;
  std::string file_;
};

TEST_F(SharingTest, OpensConflictByShareMode) {
  struct Case {
    Share held;
    Share wanted;
    bool granted;
  } cases[] = {
      {Share::deny_none, Share::deny_none, true},
      {Share::deny_none, Share::deny_all, false},
      {Share::deny_all, Share::deny_none, false},
      {Share::deny_all, Share::deny_all, false},
  };
  for (const Case& c : cases) {
    // Built inside the loop, so the previous holder is gone before the next case opens the file.
    OtherStation other = holder(c.held);
    ASSERT_EQ(other.result(), 0);
    int16_t h = dos_open(file_.c_str(), c.wanted);
    if (c.granted) {
      EXPECT_GE(h, 0);
    } else {
      EXPECT_EQ(h, -1);
      EXPECT_EQ(last_errno(), EACCES);
      // Refused opens and refused locks share EACCES; only the DOS error tells them apart, 5 here
      // and 33 for a region.
      EXPECT_EQ(last_dos_error(), 5);
    }
    if (h >= 0) dos_close(h);
  }
}

TEST_F(SharingTest, AnOpenOfThisProcessRefusesTheOtherStation) {
  int16_t h = dos_open(file_.c_str(), Share::deny_all);
  ASSERT_GE(h, 0);
  std::string file = file_;
  OtherStation other([file] { return dos_open(file.c_str(), Share::deny_none) < 0 ? last_errno() : 0; });
  EXPECT_EQ(other.result(), EACCES);
}

TEST_F(SharingTest, CreateAndDeleteAreRefusedWhileAnotherStationHoldsTheFile) {
  // A deny_none holder would admit another open, yet it must still block create and delete.
  for (Share held : {Share::deny_none, Share::deny_all}) {
    OtherStation other = holder(held);
    ASSERT_EQ(other.result(), 0);
    EXPECT_EQ(dos_create(file_.c_str()), -1);
    EXPECT_EQ(last_errno(), EACCES);
    EXPECT_EQ(dos_delete(file_.c_str()), -1);
    EXPECT_EQ(last_errno(), EACCES);
    // Catches a create that empties the file before it is refused.
    EXPECT_EQ(contents(), kContents);
  }
  // The last holder went out of scope with the loop, so the same call now succeeds.
  EXPECT_EQ(dos_delete(file_.c_str()), 0);
  EXPECT_EQ(contents(), "<missing>");
}

TEST_F(SharingTest, RegionLocksConflictBetweenStations) {
  OtherStation other = holder(Share::deny_none, 10, 5);
  ASSERT_EQ(other.result(), 0);
  int16_t h = dos_open(file_.c_str(), Share::deny_none);
  ASSERT_GE(h, 0);
  // The other station holds bytes 10 to 14. {5, 6} reaches byte 10 and {14, 10} starts on the last
  // held byte, so both conflict; {5, 5} ends at 9 and {15, 5} starts at 15, so both are granted.
  struct Case {
    int64_t offset;
    int64_t length;
    bool granted;
  } cases[] = {{10, 5, false}, {12, 1, false}, {5, 6, false}, {14, 10, false},
               {5, 5, true},   {15, 5, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(dos_lock(h, c.offset, c.length), c.granted ? 0 : -1) << c.offset << "+" << c.length;
    if (!c.granted) {
      EXPECT_EQ(last_errno(), EACCES);
      EXPECT_EQ(last_dos_error(), 33);
    } else {
      EXPECT_EQ(dos_unlock(h, c.offset, c.length), 0);
    }
  }
  other.release();
  EXPECT_EQ(dos_lock(h, 10, 5), 0);
}

TEST_F(SharingTest, AStationsOwnLockIsGrantedAgain) {
  int16_t h = dos_open(file_.c_str(), Share::deny_none);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_lock(h, 0, 8), 0);
  EXPECT_EQ(dos_lock(h, 0, 8), 0);
  // One unlock undoes both locks: repeated locks are not counted, or the other station below would
  // be refused.
  EXPECT_EQ(dos_unlock(h, 0, 8), 0);
  std::string file = file_;
  OtherStation other([file] {
    int16_t mine = dos_open(file.c_str(), Share::deny_none);
    return dos_lock(mine, 0, 8) == 0 ? 0 : last_errno();
  });
  EXPECT_EQ(other.result(), 0);
}

TEST_F(SharingTest, ReadsAndWritesOfARegionAnotherStationHoldsAreRefused) {
  OtherStation other = holder(Share::deny_none, 10, 5);
  ASSERT_EQ(other.result(), 0);
  int16_t h = dos_open(file_.c_str(), Share::deny_none);
  ASSERT_GE(h, 0);
  char buffer[16];
  struct Case {
    int64_t offset;
    uint32_t length;
    bool refused;
  } cases[] = {{10, 5, true}, {8, 3, true}, {14, 1, true}, {0, 10, false}, {15, 8, false}};
  for (const Case& c : cases) {
    // Each call gets its own seek because a granted one moves the position: after reading 10 bytes
    // from 0, the write would start at 10, inside the held region.
    dos_seek(h, c.offset, 0);
    EXPECT_EQ(dos_read(h, buffer, c.length), c.refused ? -1 : static_cast<int32_t>(c.length)) << c.offset;
    if (c.refused) {
      EXPECT_EQ(last_errno(), EACCES);
    }
    dos_seek(h, c.offset, 0);
    EXPECT_EQ(dos_write(h, "ZZZZZZZZZZZZZZZZ", c.length), c.refused ? -1 : static_cast<int32_t>(c.length)) << c.offset;
    if (c.refused) {
      EXPECT_EQ(last_errno(), EACCES);
      EXPECT_EQ(last_dos_error(), 33);
    }
  }
  // The granted writes put Z on both sides, at 0 to 9 and 15 to 22, and must not spill into the
  // held bytes.
  EXPECT_EQ(contents().substr(10, 5), "abcde");
}

TEST_F(SharingTest, ClosingASecondDescriptorOfTheFileKeepsTheLock) {
  std::string file = file_;
  // Under plain POSIX record locks, closing any descriptor of a file drops all the locks the
  // process has on it. The lock taken through first must outlive the close of second.
  OtherStation other([file] {
    int16_t first = dos_open(file.c_str(), Share::deny_none);
    int16_t second = dos_open(file.c_str(), Share::deny_none);
    if (first < 0 || second < 0 || dos_lock(first, 0, 4) != 0) return -1;
    return static_cast<int>(dos_close(second));
  });
  ASSERT_EQ(other.result(), 0);
  int16_t h = dos_open(file_.c_str(), Share::deny_none);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_lock(h, 0, 4), -1);
  EXPECT_EQ(last_errno(), EACCES);
}

TEST_F(SharingTest, ClosingTheHandleReleasesItsLocksAndShare) {
  std::string file = file_;
  // No release() is called before the checks, so the close itself must give up both the lock and
  // the deny_all share.
  OtherStation other([file] {
    int16_t h = dos_open(file.c_str(), Share::deny_all);
    if (h < 0 || dos_lock(h, 0, 4) != 0) return -1;
    return static_cast<int>(dos_close(h));
  });
  ASSERT_EQ(other.result(), 0);
  int16_t h = dos_open(file_.c_str(), Share::deny_all);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_lock(h, 0, 4), 0);
}

}  // namespace
