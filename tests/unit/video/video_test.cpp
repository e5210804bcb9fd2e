// Drivers, coordinates, attributes, the shadow and pop-up windows.
#include <cstring>
#include <vector>

#include "core/station.h"
#include "platform/console.h"
#include "screen/screen_print.h"
#include "tests/unit/video/video_fixture.h"

namespace {

// A fixed count, since a box string may hold a zero byte, where strlen would stop.
constexpr size_t kBoxLength = 6;

using video_stations::kPcAttributes;

// Modes 1 and 2 use whichever adapter's display memory is present, mode 1 taking mono when both
// are, and fall back to the BIOS when neither is. Modes 3 and 9 give the BIOS even with both
// present, and mode 0 gives the terminal.
TEST_F(VideoTest, DriverSelectionFollowsTheAdapters) {
  struct {
    uint8_t mode;
    bool mono, colour;
    uint8_t driver;
  } cases[] = {
      {2, false, true, SCREEN_COLOUR}, {2, true, false, SCREEN_MONO}, {2, false, false, SCREEN_BIOS},
      {1, true, true, SCREEN_MONO},    {1, false, true, SCREEN_COLOUR}, {1, false, false, SCREEN_BIOS},
      {3, true, true, SCREEN_BIOS},    {9, true, true, SCREEN_BIOS},   {0, true, true, SCREEN_TERMINAL},
  };
  for (const auto& c : cases) {
    load(Station::pc);
    platform::set_display_memory_present_for_tests(0xB000, c.mono);
    platform::set_display_memory_present_for_tests(0xB800, c.colour);
    // Switched off first, so that the check on PC mode below sees what select_screen_driver set
    // and not what load left.
    platform::console_set_pc_mode(false);
    station_record[ST_DISPLAY_MODE] = c.mode;
    select_screen_driver();
    EXPECT_EQ(display_mode(), c.driver) << "mode " << int(c.mode) << " mono " << c.mono << " colour " << c.colour;
    EXPECT_EQ(platform::console_pc_mode(), c.driver != SCREEN_TERMINAL);
  }
  // These platform settings outlive the test and TearDown does not set them, so they are put back
  // here.
  platform::set_display_memory_present_for_tests(0xB000, false);
  platform::set_display_memory_present_for_tests(0xB800, true);
  platform::console_set_pc_mode(false);
}

// Offsets are added before formatting. Form 3 writes three digits, so row 5 with offset 32 goes
// out as 037; form 2 writes two, so 5 plus 1 is 06; form 1 sends the sum as one byte, so 2 plus 32
// is character 34. With 'Y' in ST_ROW_FIRST the row leads; 'N' and 0 both put the column first.
TEST_F(VideoTest, CoordinatesAreSentInTheStationsForm) {
  struct {
    uint8_t form, row_offset, col_offset, row_first;
    int16_t row, col;
    std::string sent;
  } cases[] = {
      {3, 32, 0, 'Y', 5, 0, "<037:000>"},
      {2, 1, 1, 'Y', 5, 10, "<06:11>"},
      {2, 1, 1, 'N', 5, 10, "<11:06>"},
      {2, 0, 0, 0, 23, 79, "<79:23>"},
      {1, 32, 32, 'Y', 2, 3, std::string("<") + char(34) + ":" + char(35) + ">"},
  };
  for (const auto& c : cases) {
    load(Station::ansi);
    std::strcpy(reinterpret_cast<char*>(station_record + ST_CURSOR_LEAD), "<");
    std::strcpy(reinterpret_cast<char*>(station_record + ST_CURSOR_MID), ":");
    std::strcpy(reinterpret_cast<char*>(station_record + ST_CURSOR_TRAIL), ">");
    station_record[ST_COORD_FORM] = c.form;
    station_record[ST_ROW_OFFSET] = c.row_offset;
    station_record[ST_COL_OFFSET] = c.col_offset;
    station_record[ST_ROW_FIRST] = c.row_first;
    screen_goto(c.row, c.col);
    screen_flush();
    EXPECT_EQ(FakeConsole::output, c.sent);
  }
}

// A 25-byte field filled to its end has no terminator, so the length of the field must stop the
// copy. The 0101 is row 0 and column 0 with 1 added to each, two digits apiece, and nothing
// between them as the middle field is empty.
TEST_F(VideoTest, OverlongSequencesAreCutAtTheirField) {
  load(Station::ansi);
  std::memset(station_record + ST_CURSOR_LEAD, 'L', 25);   // no terminator
  std::memset(station_record + ST_CURSOR_MID, 0, 25);
  std::memset(station_record + ST_CURSOR_TRAIL, 0, 25);
  screen_goto(0, 0);
  screen_flush();
  EXPECT_EQ(FakeConsole::output, std::string(25, 'L') + "0101");
}

// Bit n of the flags selects entry n+1 and the highest bit wins: 12 is bits 2 and 3, so entry 4.
// Bit 6 has no entry, so 64 counts as 0.
TEST_F(VideoTest, PcAttributeIsTheHighestFlagsEntry) {
  struct {
    int16_t flags;
    uint8_t attribute;
  } cases[] = {{0, kPcAttributes[0]},  {1, kPcAttributes[1]},  {12, kPcAttributes[4]},
               {63, kPcAttributes[6]}, {64, kPcAttributes[0]}, {ATTR_WINDOW | ATTR_PROMPT, kPcAttributes[5]}};
  load(Station::pc);
  for (const auto& c : cases) {
    screen_set_attr(c.flags);
    // The attribute sits in the high byte, as in a display cell; a shadow cell keeps its flags in
    // the low byte instead.
    EXPECT_EQ(screen_state().attr_word, c.attribute << 8) << "flags " << c.flags;
  }
}

// A terminal is sent a sequence for each of the three flags, where the PC picks one entry.
// screen_use_attr sends nothing when the attribute is already in force, and the extra 64 does not
// count as a change.
TEST_F(VideoTest, TerminalAttributeSequencesAndUseAttr) {
  load(Station::ansi);
  screen_set_attr(ATTR_PROMPT | ATTR_ERROR | ATTR_FIELD);
  EXPECT_EQ(FakeConsole::output, "\x1b[0;1m\x1b[1;31m\x1b[7m");
  FakeConsole::output.clear();
  screen_use_attr(ATTR_PROMPT | ATTR_ERROR | ATTR_FIELD | 64);
  EXPECT_EQ(FakeConsole::output, "");
  screen_use_attr(ATTR_NORMAL);
  EXPECT_EQ(FakeConsole::output, "\x1b[0m");
}

// The text "above" starts on row 22 and must end on row 21. A second scroll, say one for filling
// column 79 and another for the B, would leave it on row 20.
TEST_F(VideoTest, EightyOneCharactersFromTheLastRowScrollOnce) {
  load(Station::pc);
  screen_print_at(22, 0, ATTR_NORMAL, "above");
  screen_goto(23, 0);
  for (int i = 0; i < 80; ++i) screen_putc('A');
  screen_putc('B');
  EXPECT_EQ(screen_state().row, 23);
  EXPECT_EQ(screen_state().col, 1);
  EXPECT_EQ(display_text(21, 0, 5), "above");
  EXPECT_EQ(display_text(22, 0, 80), std::string(80, 'A'));
  EXPECT_EQ(display_text(23, 0, 2), "B ");
}

// A run handed to screen_write leaves display, shadow and cursors exactly as the same
// characters given one by one to screen_putc: wraps, control characters, the scroll at the
// last row and a pop-up's own wrap included, under the cell and the BIOS drivers.
TEST_F(VideoTest, RunsWriteWhatSingleCharactersWrite) {
  struct {
    const char* what;
    bool popup;
    int16_t row, col;
    std::string text;
  } cases[] = {
      {"past the end of a row", false, 3, 70, "0123456789ABCDEFGHIJ"},
      {"from beyond the end of a row", false, 3, 81, "AB"},
      {"from two rows beyond the end of a row", false, 3, 161, "CD"},
      {"from the last row, scrolling", false, 23, 75, "scrolled text here"},
      {"control characters", false, 5, 2, "ab\rcd\nef\bg\x07h\x01i"},
      {"in a pop-up, past its right edge", true, 2, 5, "a line longer than the window"},
      {"in a pop-up, at its last row", true, 4, 0, "0123456789012345678901234"},
  };
  struct State {
    std::vector<uint16_t> cells, shadow;
    int16_t row, col, shadow_row, shadow_col;
    bool operator==(const State&) const = default;
  };
  for (uint8_t driver : {SCREEN_COLOUR, SCREEN_BIOS}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (driver == SCREEN_BIOS ? ", BIOS" : ", cells"));
      State state[2];
      for (int runs = 0; runs < 2; ++runs) {
        load(Station::pc);
        // Set after load, because load runs the driver selection itself and this value has to
        // stand.
        station_record[ST_DISPLAY_MODE] = driver;
        screen_print_at(0, 0, ATTR_FRAME, "%-80s", "title");
        if (c.popup) {
          ASSERT_EQ(window_open(2, 3, 4, 10, ATTR_WINDOW), 0);
        }
        screen_goto(c.row, c.col);
        screen_use_attr(ATTR_ERROR);
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.text.data());
        if (runs) screen_write(bytes, static_cast<int>(c.text.size()));
        else for (uint8_t b : c.text) screen_putc(b);
        State& s = state[runs];
        for (int i = 0; i < 25 * 80; ++i) s.cells.push_back(platform::display_cell(i / 80, i % 80));
        // With a pop-up open this is the pop-up, so its own shadow and cursor are compared;
        // shadow_size counts bytes, two to a cell.
        const Window& w = screen_state().windows[screen_state().window];
        s.shadow.assign(w.shadow, w.shadow + w.shadow_size / 2);
        s.row = screen_state().row;
        s.col = screen_state().col;
        s.shadow_row = w.cursor_row;
        s.shadow_col = w.cursor_col;
      }
      EXPECT_TRUE(state[0] == state[1]);
    }
  }
}

// Filling column 79 of the bottom row can make a terminal scroll the whole screen, so row 23 gets
// 79 blanks where row 10 gets 80.
TEST_F(VideoTest, ClearLineNeverWritesTheLastCellOfRow23) {
  struct {
    int16_t row;
    size_t blanks;
  } cases[] = {{23, 79}, {10, 80}};
  for (const auto& c : cases) {
    load(Station::ansi);
    screen_clear_line(c.row);
    const std::string& out = FakeConsole::output;
    EXPECT_EQ(static_cast<size_t>(std::count(out.begin(), out.end(), ' ')), c.blanks);
  }
}

// Height and width give the last row and column index, so a width of 10 means 11 cells. Top 20
// leaves rows 20 to 23, so last_row is 3, not 10; left 70 leaves last_col 9. Top 30 is pulled back
// to 23 and left -5 to 0, and a height of -2 counts as 0.
TEST_F(VideoTest, PopupIsClippedToTheScreen) {
  struct {
    int16_t top, left, height, width;
    int16_t last_row, last_col;
  } cases[] = {{20, 0, 10, 10, 3, 10}, {0, 70, 5, 20, 5, 9}, {30, -5, 4, 4, 0, 4}, {-3, 90, -2, 8, 0, 0}};
  for (const auto& c : cases) {
    load(Station::pc);
    ASSERT_EQ(window_open(c.top, c.left, c.height, c.width, ATTR_WINDOW), 0);
    const Window& w = screen_state().windows[1];
    EXPECT_EQ(w.last_row, c.last_row);
    EXPECT_EQ(w.last_col, c.last_col);
    EXPECT_EQ(w.shadow_size, (c.last_row + 1) * (c.last_col + 1) * 2);
    EXPECT_EQ(window_close(), 0);
  }
}

// Nine pop-ups fit above window 0, which itself cannot be closed. The tenth open must fail without
// drawing, hence the comparison of every cell.
TEST_F(VideoTest, WindowStackLimitsAndFailures) {
  load(Station::pc);
  EXPECT_EQ(window_close(), -1);
  for (int i = 0; i < 9; ++i) ASSERT_EQ(window_open(static_cast<int16_t>(i), 0, 3, 10, ATTR_WINDOW), 0);
  std::vector<uint16_t> before(25 * 80);
  for (int i = 0; i < 25 * 80; ++i) before[i] = platform::display_cell(i / 80, i % 80);
  EXPECT_EQ(window_open(10, 10, 3, 10, ATTR_WINDOW), -1);
  for (int i = 0; i < 25 * 80; ++i) ASSERT_EQ(platform::display_cell(i / 80, i % 80), before[i]);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(window_close(), 0);
  EXPECT_EQ(window_close(), -1);
  reset_window_table();
  // A window without a shadow has nothing to redraw from, so the repaint gives -1.
  screen_state().windows[0].shadow = nullptr;
  EXPECT_EQ(window_repaint(0, 0, 1, 1, ATTR_CALC), -1);
}

// Closing pop-ups restores every cell beneath, text and attribute.
TEST_F(VideoTest, ClosingOverlappingPopupsRestoresTheScreen) {
  load(Station::pc);
  // Alternating attributes from row to row expose a restore that brings back the text but not its
  // attribute.
  for (int16_t r = 0; r < 24; ++r)
    screen_print_at(r, 0, r % 2 ? ATTR_FRAME : ATTR_NORMAL, "%-80.80s", "row text 0123456789 abcdefghijklmnopqrstuvwxyz");
  auto snapshot = [] {
    std::vector<uint16_t> cells(24 * 80);
    for (int i = 0; i < 24 * 80; ++i) cells[i] = platform::display_cell(i / 80, i % 80);
    return cells;
  };
  const auto screen = snapshot();
  ASSERT_EQ(window_open(5, 10, 8, 30, ATTR_WINDOW), 0);
  // Positions are relative to the open pop-up: (2,2) in a window at (5,10) is screen position
  // (7,12).
  screen_print_at(2, 2, ATTR_ERROR, "inside the first");
  EXPECT_EQ(display_text(7, 12, 16), "inside the first");
  EXPECT_EQ(display_attr(7, 12), kPcAttributes[2]);
  const auto with_first = snapshot();
  ASSERT_EQ(window_open(9, 20, 10, 40, ATTR_CALC), 0);
  screen_print_at(1, 1, ATTR_WINDOW, "second");
  EXPECT_EQ(window_close(), 0);
  EXPECT_EQ(snapshot(), with_first);
  EXPECT_EQ(screen_state().window, 1);
  EXPECT_EQ(window_close(), 0);
  EXPECT_EQ(snapshot(), screen);
}

// A new pop-up's shadow holds its frame and blanks, never what an earlier pop-up left in the
// same memory, whether the frame covers every cell or a control byte among the box
// characters leaves cells unwritten.
TEST_F(VideoTest, NewPopupShadowHoldsNothingOfAnEarlierOne) {
  for (const char* box : {"|-++++", "|\b+\0++"}) {
    SCOPED_TRACE(box);
    load(Station::pc);
    ASSERT_EQ(window_open(3, 5, 4, 12, ATTR_WINDOW), 0);
    // Puts an X in all 65 cells, five rows of 13, so that a cell left over from this pop-up shows
    // in the next one.
    for (int16_t row = 0; row <= 4; ++row) screen_print_at(row, 0, ATTR_WINDOW, "%13r", 'X');
    ASSERT_EQ(window_close(), 0);
    std::memcpy(station_record + ST_BOX, box, kBoxLength);
    ASSERT_EQ(window_open(3, 5, 4, 12, ATTR_WINDOW), 0);
    const Window& w = screen_state().windows[1];
    for (int cell = 0; cell < w.shadow_size / 2; ++cell) ASSERT_NE(w.shadow[cell] >> 8, 'X') << cell;
    EXPECT_EQ(window_close(), 0);
  }
}

TEST_F(VideoTest, RepaintRedrawsFromTheShadowInNewFlags) {
  load(Station::pc);
  ASSERT_EQ(window_open(4, 4, 6, 20, ATTR_WINDOW), 0);
  screen_print_at(2, 1, ATTR_WINDOW, "entry two");
  EXPECT_EQ(window_repaint(2, 1, 2, 18, ATTR_CALC), 0);
  EXPECT_EQ(display_text(6, 5, 9), "entry two");
  EXPECT_EQ(display_attr(6, 5), kPcAttributes[6]);
  const Window& w = screen_state().windows[1];
  // With last_col 20 a shadow row has 21 cells, so window position (2,1) is cell 43; its flags
  // change along with the display.
  EXPECT_EQ(w.shadow[2 * (w.last_col + 1) + 1], ('e' << 8) | ATTR_CALC);
  EXPECT_EQ(window_repaint(-5, -5, 99, 99, ATTR_WINDOW), 0);   // clamped to the window
}

// Row 50 and column 50 become last_row 4 and last_col 10; adding the window's corner (2,3) gives
// screen position (6,13).
TEST_F(VideoTest, PopupCoordinatesAreClampedToTheWindow) {
  load(Station::pc);
  ASSERT_EQ(window_open(2, 3, 4, 10, ATTR_WINDOW), 0);
  screen_goto(50, 50);
  EXPECT_EQ(screen_state().windows[1].cursor_row, 4);
  EXPECT_EQ(screen_state().windows[1].cursor_col, 10);
  EXPECT_EQ(screen_state().row, 6);
  EXPECT_EQ(screen_state().col, 13);
}

}  // namespace
