// What the employee program keeps in the memory pool while it runs: all its screens and its
// thirteen open files, in a demo installation. The rest of the pool is the room its windows
// (look-up list, messages, help, calculator) and the index updates of a write take and give
// back; the test names both figures and holds the room to what the largest of those needs
// at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app_state.h"
#include "employee/employee_program.h"
#include "records/dictionary.h"
#include "records/pool.h"
#include "screen/screen_format.h"
#include "tests/support/shell_process.h"

namespace {

// The largest block the pool can give now.
uint16_t largest_block() {
  uint32_t low = 0, high = kPoolSize;
  while (low < high) {
    const uint32_t size = (low + high + 1) / 2;
    void* block = pool_alloc(static_cast<uint16_t>(size));
    if (block != nullptr) {
      pool_free(block);
      low = size;
    } else {
      high = size - 1;
    }
  }
  return static_cast<uint16_t>(low);
}

// What may be taken at once on top of the screens and files: a full-screen window (the
// help over the record) with a message window in it and the look-up list under them, the
// copy of a record the look-up keeps, and the node blocks of an index update three keys
// deep. Rounded up, it stays well below what is left.
constexpr uint16_t kRoomNeeded = 16 * 1024;

TEST(EmployeePool, ScreensAndFilesLeaveRoomForWindowsAndWrites) {
  shell_test::TempDir dir;
  const std::string root = dir.path() + "inst";
  const std::string init = shell_test::bin("qpay-admin") + " init " + root + " --demo >/dev/null";
  ASSERT_EQ(std::system(init.c_str()), 0);
  shell_test::EnvGuard env;
  env.set("AUSER", (root + "/user/").c_str());
  env.set("AFILES", (root + "/files/").c_str());
  env.set("APROGS", (shell_test::bin("") ).c_str());

  pool_reset();
  const uint16_t empty = largest_block();
  std::memcpy(app.application_code, "QPAY", 5);
  std::memcpy(app.company_number, "01", 3);
  app.program_number = 6;
  ASSERT_EQ(load_screen_formats(), 0);
  const uint16_t after_screens = largest_block();
  ASSERT_EQ(open_file_list("QPAY", "01", employee_file_list()), 0);
  const uint16_t left = largest_block();
  std::printf("pool %u bytes: screens %u, thirteen files %u, left %u\n",
              static_cast<unsigned>(kPoolSize), static_cast<unsigned>(empty - after_screens),
              static_cast<unsigned>(after_screens - left), static_cast<unsigned>(left));
  RecordProperty("screens", empty - after_screens);
  RecordProperty("files", after_screens - left);
  RecordProperty("left", left);
  EXPECT_GE(left, kRoomNeeded);
  close_file_list(employee_file_list());
  pool_reset();
}

}  // namespace
