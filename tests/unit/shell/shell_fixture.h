// The fixture of the shell's unit tests: a fresh AUSER directory, the other variables unset,
// and every process-wide state of the shell reset.
#pragma once
#include <gtest/gtest.h>
#include "core/app_state.h"
#include "core/process.h"
#include "core/station.h"
#include "platform/dos_file.h"
#include "platform/probe.h"
#include "records/message.h"
#include "screen/message_display.h"
#include "shell/dispatch.h"
#include "shell/startup.h"
#include "shell/system_tables.h"
#include "tests/support/shell_process.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("AUSER", dir.path().c_str());
    for (const char* name : {"APROGS", "AFILES", "AHELP", "OSTYPE", "TERMNO"}) env.set(name, nullptr);
    reset_all();
  }
  void TearDown() override { reset_all(); }
  static void reset_all() {
    platform::reset_handles_for_tests();
    platform::reset_probe();
    reset_startup_for_tests();
    reset_station_record_for_tests();
    reset_app_state();
    reset_messages_for_tests();
    reset_message_display_for_tests();
    pending_request[0] = 0;
  }
  shell_test::TempDir dir;
  shell_test::EnvGuard env;
};
