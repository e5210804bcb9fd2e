// The message file UTMESSAG.DAT (AFILES directory) and the table of messages preloaded from
// it: the record of a numbered message, its continuation lines, and the fallback record
// when the file cannot give one. The screen's message display (screen/message_display.h)
// shows them; every layer reports through show_message (core/show_message.h).
//
// UTMESSAG.DAT: 68-byte records, record 0 the record-file header (offset 12: highest record).
//   offset size
//      0    1   kind: a letter shown after the numbers; 'F' fatal
//      1    1   style: 'W' always in a message window
//      2    1   line count (0 is taken as 1)
//      3   61   text: zero-terminated format with at most one "%s"
//     64    4   continuation: record of the next line, 0 for none (big-endian)
#pragma once
#include <cstdint>

constexpr int kMessageRecordLength = 68;
enum MessageOffset : int {
  MS_KIND = 0, MS_STYLE = 1, MS_LINE_COUNT = 2, MS_TEXT = 3, MS_CONTINUATION = 64,
};
constexpr int kMessageTextWidth = 61;

// Message `number` into `record`: from the preloaded table (a record of kind and text only,
// *handle -1), else from the file (*handle the open file, for the continuation lines; the
// caller closes it with fs_close). Gives false with the fallback record ("Please refer to
// manual for error description.") when the file, its header or the record cannot be read
// or the number is beyond the file; *handle is then the open file or -1.
bool read_message(int16_t number, uint8_t* record, int16_t* handle);
// The continuation record `next` of the open file into `record`; false when there is none
// to read (0, a number below 1, no open file, or a failed read).
bool read_continuation(int32_t next, uint8_t* record, int16_t handle);

// The record's text, terminated within its 61 bytes whatever the record holds.
struct MessageText {
  char text[kMessageTextWidth + 1];
  explicit MessageText(const uint8_t* record);
};
// The kind as a shown letter: a record without one shows a blank.
char message_kind_letter(const uint8_t* record);
// The record of the next line, 0 for none.
int32_t message_continuation(const uint8_t* record);
// The record's line count, 0 taken as 1.
int message_line_count(const uint8_t* record);

// Loads the preloaded table (message 62) once per process.
void load_preloaded_messages();
bool preloaded_messages_loaded();

// Forgets the preloaded table and releases message_hold (tests).
void reset_messages_for_tests();
