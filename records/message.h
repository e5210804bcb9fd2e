// Numbered messages from UTMESSAG.DAT (AFILES directory), shown on the message line (row 23)
// or, for style W and while a pop-up is open, in the message window.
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

// Shows message `number` from `context` with `text` filled in; gives the number. Number 0,
// and any number while message_hold is set, show nothing. Kind F ends the process.
int16_t show_message(int16_t context, int16_t number, const char* text);
// "Please Enter RTN To Continue:" on row 22; clears message_hold; gives 0.
int16_t wait_for_return();
// Builds and shows one message from a read record; handle is the open message file or -1.
void format_message_line(int16_t context, int16_t number, uint8_t* record, int16_t handle,
                         const char* text);
// Loads the preloaded table (message 62) once per process.
void load_preloaded_messages();
bool preloaded_messages_loaded();

// While 1, show_message shows nothing.
extern uint8_t message_hold;
// Set when a notice stands on row 23; field entry clears it with the row.
extern bool message_line_shown;

// Forgets the preloaded table and the flags (tests).
void reset_messages_for_tests();
