// The choice of a report format: the running program's formats listed on its screen 2 (one
// row per format), the number typed on its screen 3.
#include <cstring>

#include "records/byte_order.h"
#include "records/file_service.h"
#include "core/show_message.h"
#include "records/record_file.h"
#include "report/report.h"
#include "report/report_state.h"
#include "core/format.h"
#include "screen/keys.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"
#include "core/app_state.h"

namespace {

constexpr int16_t kContextLoad = 62;
constexpr int16_t kNoFormat = 55;
constexpr int16_t kInvalidEntry = 62;
constexpr int16_t kListScreen = 2;
constexpr int16_t kChoiceScreen = 3;
// Format number 0 is skipped and the number is one byte, so a program can have at most 255
// distinct formats.
constexpr int kMaxFormats = 255;

struct FormatEntry {
  uint8_t number;
  char title[kMaxTitleLength + 1];
};

struct Choice {
  FormatEntry formats[kMaxFormats];
  int count = 0;
  double row_number = 0;
  char row_title[kMaxTitleLength + 1] = {};
  double typed = 0;
};
// Static, because the screen fields are bound to its members by address and show_fields takes no
// values of its own.
Choice choice;

// Reads the program's format headers. Gives 0 or the failure after its message.
int16_t read_formats() {
  choice.count = 0;
  char shown[kLayoutNameLength];
  int16_t handle = -1;
  int16_t result = open_layout_file(&handle, shown);
  uint8_t record[kLayoutRecordLength];
  int32_t n = 0;
  if (result == FS_OK) {
    result = fs_read(record, 0, 16, handle);
    n = get_be32(record + 12);
  }
  const uint8_t key[1] = {app.program_number};
  // The key is the program number alone, so the search lands on the program's first record. An
  // empty file leaves 0, which skips the loop; a negative result carries a failure code.
  int32_t at = result == FS_OK && n >= 1
                   ? search_sorted_first(1, n, key, 1, record, kLayoutRecordLength, 0, handle, 0, 0) : 0;
  if (at < 0) result = static_cast<int16_t>(-at);
  while (result == FS_OK && at > 0 && at <= n && record[PL_PROGRAM] == app.program_number &&
         choice.count < kMaxFormats) {
    const bool header = record[PL_BAND] == 0 && record[PL_LINE] == 0 && record[PL_TYPE] == PL_HEADER;
    if (header && record[PL_FORMAT] != 0) {
      FormatEntry& entry = choice.formats[choice.count++];
      entry.number = record[PL_FORMAT];
      // Zeroing first leaves a terminator even after a title of full length.
      std::memset(entry.title, 0, sizeof entry.title);
      std::memcpy(entry.title, record + PL_TITLE, strnlen(reinterpret_cast<const char*>(record + PL_TITLE), kMaxTitleLength));
    }
    // The next format's header follows this one's records.
    const int32_t records = header ? get_be16(record + PL_RECORDS) : 1;
    // A header at record 10 that counts 25 records leads to record 35. A count of 0 still moves on
    // by one, so the loop always advances.
    at += records < 1 ? 1 : records;
    // A failed read here ends the list but keeps the formats already found, as result stays FS_OK.
    if (at <= n && fs_read(record, at, kLayoutRecordLength, handle) != FS_OK) break;
  }
  if (handle >= 0) fs_close(handle);
  if (result != FS_OK) return show_message(kContextLoad, result, shown);
  if (choice.count == 0) return show_message(kContextLoad, kNoFormat, "");
  return 0;
}

// Gives the index in the list, not the format number, or -1. The comparison is in double, so a
// typed 2.5 matches nothing.
int find_format(double number) {
  for (int i = 0; i < choice.count; ++i)
    if (choice.formats[i].number == number) return i;
  return -1;
}

}  // namespace

int16_t choose_report_format(int16_t* position) {
  ReportState& state = report_state();
  // Stays 0 unless a listed format is chosen; load_print_layout refuses 0.
  state.format_number = 0;
  if (read_formats() != 0) return BACK_UP;
  bind_value('S', kListScreen, 1, &choice.row_number);
  bind_value('S', kListScreen, 2, choice.row_title);
  bind_value('S', kChoiceScreen, 1, &choice.typed);
  paint_screen(kListScreen);
  // As many formats as the list has rows; a format beyond them can still be typed.
  const ScreenItem* repeat = find_item(kListScreen, ITEM_REPEAT);
  // The repeat item counts the rows after the first: 9 means 10 rows.
  const int rows = repeat == nullptr ? 1 : repeat->at(kRepeatCount) + 1;
  for (int i = 0; i < choice.count && i < rows; ++i) {
    // All rows share one bound pair of values, so each must be shown before the next overwrites
    // it.
    choice.row_number = choice.formats[i].number;
    std::memcpy(choice.row_title, choice.formats[i].title, sizeof choice.row_title);
    show_fields(kListScreen, static_cast<int16_t>(i + 1));
  }
  paint_screen(kChoiceScreen);
  // The list has at least one entry here, so index 0 is a valid fallback for a position out of
  // range.
  int at = *position >= 0 && *position < choice.count ? *position : 0;
  for (;;) {
    // Set on every pass, so a rejected number is replaced by the offered one.
    choice.typed = choice.formats[at].number;
    show_fields(kChoiceScreen, 0);
    int16_t entry_state = 0;
    if (enter_screen(kChoiceScreen, 0, &entry_state) == BACK_UP) return BACK_UP;
    const int found = find_format(choice.typed);
    if (found >= 0) {
      *position = static_cast<int16_t>(found);
      state.format_number = choice.formats[found].number;
      return 0;
    }
    show_message(0, kInvalidEntry, "");
  }
}
