// A screen with a station loaded and the console replaced by byte strings: keys are taken
// from `input`, terminal output collects in `output`. While `at_mark` is set, a "|" in the
// input is no key: it runs `at_mark` (a look at the screen while the code under test waits).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/station.h"
#include "platform/display.h"
#include "records/pool.h"
#include "screen/video.h"
#include "shell/system_tables.h"
#include "tests/support/video_stations.h"

struct FakeConsole {
  static inline std::string input;
  static inline size_t next = 0;
  static inline std::string output;
  static inline void (*at_mark)() = nullptr;

  static int read_byte() {
    while (at_mark != nullptr && next < input.size() && input[next] == '|') {
      at_mark();
      ++next;
    }
    if (next >= input.size()) {
      ADD_FAILURE() << "a key was read after the script ended";
      return 13;
    }
    return static_cast<unsigned char>(input[next++]);
  }
  static bool key_available() { return next < input.size(); }
  static void write(const char* bytes, int length) { output.append(bytes, static_cast<size_t>(length)); }
  static void flush() {}
};

enum class Station { pc, ansi };

class VideoTest : public ::testing::Test {
 protected:
  void load(Station kind) {
    reset_screen_for_tests();
    pool_reset();
    FakeConsole::input.clear();
    FakeConsole::next = 0;
    FakeConsole::output.clear();
    FakeConsole::at_mark = nullptr;
    static const ConsolePort port = {FakeConsole::read_byte, FakeConsole::key_available,
                                     FakeConsole::write, FakeConsole::flush};
    set_console_port_for_tests(&port);
    if (kind == Station::pc) video_stations::fill_pc_station(station_record);
    else video_stations::fill_ansi_station(station_record);
    init_window_stack();
    select_screen_driver();
    station_loaded = true;
    screen_reset();
    FakeConsole::output.clear();
  }
  void keys(const std::string& bytes) {
    FakeConsole::input = bytes;
    FakeConsole::next = 0;
  }
  void TearDown() override {
    station_loaded = false;
    reset_screen_for_tests();
    pool_reset();
  }
  // Text of a display row from column c, as the cells hold it.
  static std::string display_text(int row, int col, int length) {
    std::string s;
    for (int c = col; c < col + length; ++c) s += static_cast<char>(platform::display_cell(row, c) & 0xFF);
    return s;
  }
  static uint8_t display_attr(int row, int col) { return platform::display_cell(row, col) >> 8; }
};
