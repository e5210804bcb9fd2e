// The translated key reader over byte streams, and polling with the push-back.
#include <cstring>
#include <vector>

#include "core/station.h"
#include "screen/keys.h"
#include "tests/unit/video/video_fixture.h"

namespace {

std::vector<int16_t> read_keys(size_t count) {
  std::vector<int16_t> got;
  for (size_t i = 0; i < count; ++i) got.push_back(key_read());
  return got;
}

TEST_F(VideoTest, TranslatesKeySequences) {
  struct {
    Station station;
    std::string bytes;
    std::vector<int16_t> codes;
  } cases[] = {
      {Station::ansi, "\x1b[A", {KEY_UP}},
      {Station::ansi, "\x1b[3~\x7f", {KEY_DELETE, KEY_BACKSPACE}},
      {Station::ansi, "\x1bOP\x1b[17~\x1b[20~", {KEY_F1, KEY_F6, KEY_F9}},
      {Station::ansi, "\x1b\x1b", {KEY_ESC}},
      {Station::ansi, "a\r\t", {'a', 13, 9}},
      // Sequences of keys the station does not have are read whole and dropped: Alt-x,
      // Shift-Tab, End and Home as a terminal sends them, Ctrl-Up.
      {Station::ansi, "\x1bxq", {'q'}},
      {Station::ansi, "\x1b[Zq", {'q'}},
      {Station::ansi, "\x1b[4~\x1b[1~\x1b[Fz", {'z'}},
      {Station::ansi, "\x1b[1;5Aq", {'q'}},
      // A lone Esc is the Esc key once no byte follows in time, or a control byte follows;
      // a sequence cut short by a control byte is dropped.
      {Station::ansi, "\x1b", {KEY_ESC}},
      {Station::ansi, "\x1b\r", {KEY_ESC, 13}},
      {Station::ansi, "\x1b[\r", {13}},
      {Station::ansi, std::string("\xe9", 1), {-23}},
      {Station::pc, std::string("\0H\0P\0K\0M", 8), {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT}},
      {Station::pc, std::string("\0;\0C\0S\x08\x1b", 8), {KEY_F1, KEY_F9, KEY_DELETE, KEY_BACKSPACE, KEY_ESC}},
      // Home, F10 and Insert: extended keys the station does not map.
      {Station::pc, std::string("\0\x47\0\x44\0\x52z", 7), {'z'}},
  };
  for (const auto& c : cases) {
    load(c.station);
    keys(c.bytes);
    EXPECT_EQ(read_keys(c.codes.size()), c.codes) << testing::PrintToString(c.bytes);
    EXPECT_EQ(FakeConsole::next, c.bytes.size());
  }
}

TEST_F(VideoTest, DuplicateSequencesGiveTheFirstInSearchOrder) {
  load(Station::ansi);
  auto set_key = [](int j, const char* seq) {
    std::memset(station_record + ST_KEYS + 25 * j, 0, 25);
    std::strcpy(reinterpret_cast<char*>(station_record + ST_KEYS + 25 * j), seq);
  };
  set_key(0, "\x1b[A");
  set_key(4, "\x1b[A");     // F1 the same as Up
  set_key(13, "\x7f");      // Delete the same as Backspace: Backspace is searched first
  keys("\x1b[A\x7f");
  EXPECT_EQ(read_keys(2), (std::vector<int16_t>{KEY_UP, KEY_BACKSPACE}));
  // A single Esc entry searched before the sequences beginning with Esc takes the byte alone.
  set_key(0, "\x1b");
  keys("\x1b[B");
  EXPECT_EQ(read_keys(3), (std::vector<int16_t>{KEY_UP, '[', 'B'}));
}

// A sequence whose lead is a typed character comes back as typed when nothing continues it.
TEST_F(VideoTest, ATypedLeadComesBackAsTyped) {
  load(Station::ansi);
  std::memset(station_record + ST_KEYS + 25 * 5, 0, 25);
  std::strcpy(reinterpret_cast<char*>(station_record + ST_KEYS + 25 * 5), "~A");   // F2
  keys("~A~x");
  EXPECT_EQ(read_keys(4), (std::vector<int16_t>{KEY_F2, '~', 'x', 0}));
}

TEST_F(VideoTest, UnterminatedSequenceOfTwentyFiveBytes) {
  load(Station::ansi);
  std::string seq = "\x1b" + std::string(24, 'k');
  std::memcpy(station_record + ST_KEYS + 25 * 5, seq.data(), 25);   // F2, no terminator
  keys(seq + "z");
  EXPECT_EQ(read_keys(2), (std::vector<int16_t>{KEY_F2, 'z'}));
}

TEST_F(VideoTest, PollKeepsAPendingZeroByte) {
  load(Station::pc);
  keys(std::string("\0H", 2));
  EXPECT_EQ(key_get(-1), 0);
  EXPECT_EQ(screen_state().pushback, 255);
  EXPECT_EQ(key_get(-1), 0);
  EXPECT_EQ(FakeConsole::next, 1u);
  EXPECT_EQ(key_read(), KEY_UP);
  EXPECT_EQ(key_get(-1), 0);   // nothing waiting
  EXPECT_EQ(screen_state().pushback, 0);
  keys("y");
  EXPECT_EQ(key_get(-1), 'y');
  EXPECT_EQ(key_get(0), 'y');
  EXPECT_EQ(FakeConsole::next, 1u);
}

TEST_F(VideoTest, DiscardEmptiesEverythingWaiting) {
  load(Station::ansi);
  keys("abc");
  key_get(-1);
  key_discard_pending();
  EXPECT_EQ(key_get(-1), 0);
  EXPECT_EQ(FakeConsole::next, 3u);
}

}  // namespace
