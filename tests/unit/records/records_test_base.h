// The common set-up of the record-file tests: a fresh directory holding the keyed fixture,
// named by AUSER, every room's state of the services reset and messages held.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "core/show_message.h"
#include "records/dictionary.h"
#include "records/message.h"
#include "records/record_file.h"
#include "tests/support/platform_station.h"
#include "tests/support/records_fixture.h"
#include "tests/support/services_fixture.h"

namespace records_test {

class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_test::reset_records_state();
    clear_open_file_table();
    setenv("AUSER", dir.path(), 1);
    message_hold = 1;
  }
  void TearDown() override {
    clear_open_file_table();
    services_test::reset_records_state();
  }
  std::string path(const char* name) const { return std::string(dir.path()) + name; }
  std::string data_path() const { return path("QPAY0101.DAT"); }

  platform_test::TempDir dir;
};

}  // namespace records_test
