// Numbered messages: the preloaded table, the message file with its continuation chains,
// and the console, line and window forms of one message.
//
// Invariants:
//  (1) A message is always shown: a missing, short or damaged message file gives the
//      fallback text with the numbers and the RTN prompt.
//  (2) Texts from the file are used with at most 61 bytes, terminated here whatever the
//      record holds; a chain follows at most line-count records, and only record numbers
//      from 1 on (a negative number would mean "the current position" to the services).
#include "records/message.h"

#include <cstring>

#include "platform/console.h"
#include "platform/system.h"
#include "records/byte_order.h"
#include "records/file_service.h"
#include "records/pool.h"
#include "screen/field_edit.h"
#include "core/format.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "screen/message_window.h"
#include "screen/video.h"
#include "core/app_state.h"
#include "shell/startup.h"
#include "shell/system_tables.h"

uint8_t message_hold = 0;
bool message_line_shown = false;

namespace {

// Record layout of UTMESSAG.DAT.
constexpr int kKindAt = 0;
constexpr int kStyleAt = 1;
constexpr int kLineCountAt = 2;
constexpr int kTextAt = 3;
constexpr int kTextLength = 61;
constexpr int kContinuationAt = 64;
// Header (record 0): the highest record number in use.
constexpr int kHeaderLength = 16;
constexpr int kLastUsedAt = 12;

constexpr int kPreloadSlots = 20;
constexpr int32_t kPreloadList[kPreloadSlots] = {62};
constexpr char kFallbackText[] = "Please refer to manual for error description.";
constexpr int kNameCapacity = 256;

struct PreloadedMessage {
  int32_t number;
  uint8_t record[kMessageRecordLength];
};
struct MessageState {
  PreloadedMessage slots[kPreloadSlots] = {};
  bool loaded = false;
};
MessageState messages;

// The record's text, terminated.
struct RecordText {
  char text[kTextLength + 1];
  explicit RecordText(const uint8_t* record) {
    std::memcpy(text, record + kTextAt, kTextLength);
    text[kTextLength] = '\0';
  }
};

// "%s%s" of AFILES and the message file's name; false when it does not fit.
bool message_file_name(char (&name)[kNameCapacity]) {
  const char* directory = platform::env("AFILES");
  return format_string(name, "%s%s", directory != nullptr ? directory : "", "UTMESSAG.DAT") <
         kNameCapacity;
}

void make_record(uint8_t* record, uint8_t kind, const char* text) {
  std::memset(record, 0, kMessageRecordLength);
  record[kKindAt] = kind;
  // The record was zeroed, so the text stays terminated within its field.
  const size_t length = strnlen(text, kTextLength - 1);
  std::memcpy(record + kTextAt, text, length);
}

// The kind as a shown letter: a record without one shows a blank, so the text after it
// still shows.
char shown_kind(const uint8_t* record) {
  return record[kKindAt] >= ' ' ? static_cast<char>(record[kKindAt]) : ' ';
}

void show_window_form(int16_t context, int16_t number, uint8_t* record, int16_t handle,
                      const char* text, int line_count, char (*lines)[kMessageLineLength]) {
  std::memset(lines, 0, static_cast<size_t>(line_count + 1) * kMessageLineLength);
  format_string(lines[0], kMessageLineLength, RecordText(record).text, text);
  int filled = 1;
  int32_t next = get_be32(record + kContinuationAt);
  while (next != 0 && handle != -1 && filled < line_count) {
    if (next < 1 || fs_read(record, next, kMessageRecordLength, handle) != FS_OK) break;
    format_string(lines[filled++], kMessageLineLength, RecordText(record).text, text);
    next = get_be32(record + kContinuationAt);
  }
  std::memset(lines[line_count], station_record[ST_BOX_HORIZONTAL], 60);
  lines[line_count][60] = '\0';
  char footer[128];
  format_string(footer, "Message Number:%3d/%3d%c:   Program:%s%02d:    Version:%s:", context,
                number, shown_kind(record), app.application_code, app.program_number,
                app.version_text);
  format_string(lines[line_count + 1], kMessageLineLength, "%-60.60s", footer);
  screen_putc(7);
  key_discard_pending();
  message_window(static_cast<int16_t>(line_count + 2), ATTR_ERROR, lines);
}

int16_t open_message_file(char (&name)[kNameCapacity], int16_t* handle) {
  *handle = -1;
  if (!message_file_name(name)) return FS_BAD_PATH;
  return fs_open(name, 0, handle);
}

}  // namespace

void format_message_line(int16_t context, int16_t number, uint8_t* record, int16_t handle,
                         const char* text) {
  if (text == nullptr) text = "";
  char line[128];
  format_string(line, "%s%02d:%5s:%d/%d%c-%-58.58s", app.application_code, app.program_number,
                app.version_text, context, number, shown_kind(record), RecordText(record).text);
  if (!station_loaded) {
    console_print("\n\a%s\nPress Press RTN To Continue:", line);
    platform::console_read_byte();
    return;
  }
  const int line_count = record[kLineCountAt] == 0 ? 1 : record[kLineCountAt];
  if (record[kStyleAt] == 'W' || screen_state().window != 0) {
    const auto size = static_cast<uint16_t>(line_count * kMessageLineLength + 2 * kMessageLineLength);
    if (void* block = pool_alloc(size)) {
      auto* lines = static_cast<char(*)[kMessageLineLength]>(block);
      show_window_form(context, number, record, handle, text, line_count, lines);
      pool_free(block);
      return;
    }
  }
  screen_set_attr(ATTR_ERROR);
  screen_clear_line(23);
  screen_print_at(23, 0, ATTR_ERROR, "\a%s", line);
  message_line_shown = true;
}

int16_t show_message(int16_t context, int16_t number, const char* text) {
  if (number == 0 || message_hold == 1) return number;
  if (text == nullptr) text = "";
  uint8_t record[kMessageRecordLength];
  if (messages.loaded) {
    for (const PreloadedMessage& slot : messages.slots) {
      if (slot.number == 0 || slot.number != number) continue;
      make_record(record, slot.record[kKindAt], RecordText(slot.record).text);
      format_message_line(context, number, record, -1, text);
      if (record[kKindAt] == 'F') fatal_exit(0);
      return number;
    }
  }
  char name[kNameCapacity];
  int16_t handle = -1;
  bool found = open_message_file(name, &handle) == FS_OK;
  if (found) {
    uint8_t header[kHeaderLength];
    found = fs_read(header, 0, kHeaderLength, handle) == FS_OK && number >= 1 &&
            number <= get_be32(header + kLastUsedAt) &&
            fs_read(record, number, kMessageRecordLength, handle) == FS_OK;
  }
  if (found) {
    format_message_line(context, number, record, handle, text);
    if (record[kKindAt] == 'F') fatal_exit(0);
  } else {
    make_record(record, 0, kFallbackText);
    format_message_line(context, number, record, -1, text);
    wait_for_return();
  }
  if (handle != -1) fs_close(handle);
  return number;
}

int16_t wait_for_return() {
  static constexpr char kPrompt[] = "Please Enter RTN To Continue:";
  for (;;) {
    screen_clear_line(22);
    screen_print_at(22, 0, ATTR_PROMPT, "%s", kPrompt);
    char answer[2] = {};
    const int16_t key = field_edit(22, sizeof kPrompt - 1, ATTR_PROMPT, 0, answer);
    if (key == KEY_F1) {
      help_show(0, 0, 'R', 0);
    } else if (key == KEY_ABORT) {
      abort_prompt(true);
    } else {
      break;
    }
  }
  screen_clear_line(22);
  screen_clear_line(23);
  message_hold = 0;
  message_line_shown = false;
  return 0;
}

void load_preloaded_messages() {
  if (messages.loaded) return;
  messages.loaded = true;
  char name[kNameCapacity];
  int16_t handle = -1;
  const bool opened = open_message_file(name, &handle) == FS_OK;
  for (int i = 0; i < kPreloadSlots; ++i) {
    PreloadedMessage& slot = messages.slots[i];
    slot.number = 0;
    if (!opened || kPreloadList[i] == 0) continue;
    if (fs_read(slot.record, kPreloadList[i], kMessageRecordLength, handle) == FS_OK) {
      slot.number = kPreloadList[i];
    }
  }
  if (opened) fs_close(handle);
}

bool preloaded_messages_loaded() { return messages.loaded; }

void reset_messages_for_tests() {
  messages = MessageState{};
  message_hold = 0;
  message_line_shown = false;
}
