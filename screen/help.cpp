// The help viewer: the help text of a four-part key from the standard or the application's
// help file, shown in the message window; with AHELP set, the key itself for help authors.
#include "screen/help.h"

#include <cstring>

#include "core/app_state.h"
#include "core/show_message.h"
#include "platform/system.h"
#include "records/byte_order.h"
#include "records/file_service.h"
#include "records/pool.h"
#include "records/record_file.h"
#include "screen/field_edit.h"
#include "screen/keys.h"
#include "screen/message_window.h"
#include "screen/screen_print.h"
#include "screen/video.h"

namespace {

constexpr int kNameCapacity = 256;

// Context numbers of the help viewer's messages.
constexpr int16_t kContextOpen = 0;
constexpr int16_t kContextRead = 149;
constexpr int16_t kOutOfMemoryMessage = 26;

// Decides which help file is opened: a key of zeros goes to UTILHELP.DAT unless its letter is 'O',
// which belongs to the application's file.
bool standard_text(int16_t program, int16_t section, char letter, int16_t number) {
  return program == 0 && section == 0 && letter != 'O' && number == 0;
}

int16_t show_help_key(int16_t program, int16_t section, char letter, int16_t number) {
  window_open(8, 10, 7, 60, ATTR_WINDOW);
  screen_print_at(1, 1, ATTR_WINDOW, "Help for application:%s:", app.application_code);
  screen_print_at(2, 1, ATTR_WINDOW, "         Program:%d:", program);
  screen_print_at(3, 1, ATTR_WINDOW, "         Section:%d:", section);
  screen_print_at(4, 1, ATTR_WINDOW, "   Data or Value:%c:", letter);
  screen_print_at(5, 1, ATTR_WINDOW, "     Data Number:%d:", number);
  screen_print_at(6, 1, ATTR_WINDOW, "<ESC>=Quit");
  screen_goto(6, 59);
  char key_text[2] = {};
  // Length 0 makes field_edit return each key untouched, so the window stays until Esc and other
  // keys do nothing.
  while (field_edit(7, 1, ATTR_PROMPT, 0, key_text) != KEY_ESC) {
  }
  window_close();
  return 0;
}

// The line's text of a help record, padded to 60 characters.
void copy_line(char* line, const uint8_t* record) {
  char text[kHelpTextWidth + 1];
  // The record's text field has no terminator of its own, so it is copied out and ended before
  // being formatted as a string.
  std::memcpy(text, record + HL_TEXT, kHelpTextWidth);
  text[kHelpTextWidth] = '\0';
  format_string(line, kMessageLineLength, "%-60.60s", text);
}

int16_t show_text(int16_t handle, int32_t found, const uint8_t* first, bool standard_keys,
                  const char* name) {
  const int lines_count = first[HL_COUNT] == 0 ? 1 : first[HL_COUNT];
  void* block = pool_alloc(static_cast<uint16_t>(lines_count * kMessageLineLength));
  if (block == nullptr) return show_message(kContextRead, kOutOfMemoryMessage, name);
  auto* lines = static_cast<char(*)[kMessageLineLength]>(block);
  // Lines not reached because of a failed read stay empty strings, while the window is still given
  // the full count.
  std::memset(block, 0, static_cast<size_t>(lines_count) * kMessageLineLength);
  copy_line(lines[0], first);
  uint8_t record[kHelpRecordLength];
  for (int i = 1; i < lines_count; ++i) {
    // The lines of one text are consecutive records: with three lines and the first at record 20,
    // records 21 and 22 are read here.
    if (fs_read(record, found + i, kHelpRecordLength, handle) != FS_OK) break;
    copy_line(lines[i], record);
  }
  // A negative count tells message_window that this is the standard keys text.
  message_window(static_cast<int16_t>(standard_keys ? -lines_count : lines_count), ATTR_WINDOW,
                 lines);
  pool_free(block);
  return 0;
}

}  // namespace

int16_t help_show(int16_t program, int16_t section, char letter, int16_t number) {
  if (platform::env("AHELP") != nullptr) return show_help_key(program, section, letter, number);
  const char* directory = platform::env("AFILES");
  // The directory is joined to the file name without a separator, so AFILES has to end with one.
  if (directory == nullptr) directory = "";
  char name[kNameCapacity];
  const int16_t formed =
      standard_text(program, section, letter, number)
          ? format_string(name, "%s%s", directory, "UTILHELP.DAT")
          : format_string(name, "%s%sHELP.DAT", directory, app.application_code);
  // A name that does not fit is reported instead of opening whatever its cut-off form might name.
  if (formed >= kNameCapacity) return show_message(kContextOpen, FS_BAD_PATH, name);
  int16_t handle = -1;
  const int16_t opened = fs_open(name, 0, &handle);
  if (opened != FS_OK) return show_message(kContextOpen, opened, name);
  fs_declare_unlocked(handle);
  RecordHeader header{};
  const int16_t read = read_header(&header, handle);
  if (read != FS_OK) {
    fs_close(handle);
    return show_message(kContextRead, read, name);
  }
  uint8_t key[kHelpKeyLength] = {static_cast<uint8_t>(program), static_cast<uint8_t>(section),
                             static_cast<uint8_t>(letter), 0};
  // High byte first makes a bytewise comparison follow numeric order: 300 is stored as 1, 44.
  put_be16(key + HL_NUMBER, static_cast<uint16_t>(number));
  key[HL_LINE] = 1;
  uint8_t record[kHelpRecordLength];
  const int32_t found = search_sorted(1, header.last_used, key, kHelpKeyLength, record,
                                      kHelpRecordLength, 0, handle, 0, 0);
  // This result stands when the search gives 0, meaning no such key; a negative value is an error
  // code with its sign turned, a positive one the record number.
  int16_t result = -1;
  if (found < 0) {
    result = show_message(kContextRead, static_cast<int16_t>(-found), name);
  } else if (found > 0) {
    const bool standard_keys = program == 0 && section == 0 && letter == 'X' && number == 0;
    result = show_text(handle, found, record, standard_keys, name);
  }
  fs_close(handle);
  return result;
}
