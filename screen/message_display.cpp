// The message display: the console, line and window forms of one message.
//
// Invariants:
//  (1) A message is always shown: a missing, short or damaged message file gives the
//      fallback text with the numbers and the RTN prompt.
//  (2) A window's lines follow the continuation chain for at most the record's line count.
#include "screen/message_display.h"

#include <cstring>

#include "core/app_state.h"
#include "core/console_print.h"
#include "core/process.h"
#include "core/show_message.h"
#include "core/station.h"
#include "platform/console.h"
#include "records/file_service.h"
#include "records/message.h"
#include "records/pool.h"
#include "screen/abort_prompt.h"
#include "screen/field_edit.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "screen/message_window.h"
#include "screen/screen_print.h"
#include "screen/video.h"

// display_message gets the record, show_record chooses the form, and show_window_form builds the
// lines that message_window then pages. The line form returns at once and leaves its text on row
// 23 with message_line_shown set, while the window form comes back only after a key has closed it.
// hold_message_line sets message_hold and notice_held together, so that end_message_hold can tell
// its hold from one set elsewhere; wait_for_return drops either kind.
bool message_line_shown = false;

namespace {

// The hold was set for a notice on row 23, to end with the next completed entry.
bool notice_held = false;

// The caller provides room for line_count + 2 lines: the message's own, a rule and the footer. The
// record is reused for each continuation, so its text is formatted before the next one is read.
void show_window_form(int16_t context, int16_t number, uint8_t* record, int16_t handle,
                      const char* text, int line_count, char (*lines)[kMessageLineLength]) {
  // Lines that a short or broken chain never fills stay empty and show as blanks.
  std::memset(lines, 0, static_cast<size_t>(line_count + 1) * kMessageLineLength);
  format_string(lines[0], kMessageLineLength, MessageText(record).text, text);
  int filled = 1;
  int32_t next = message_continuation(record);
  while (next != 0 && handle != -1 && filled < line_count) {
    if (!read_continuation(next, record, handle)) break;
    format_string(lines[filled++], kMessageLineLength, MessageText(record).text, text);
    next = message_continuation(record);
  }
  std::memset(lines[line_count], station_record[ST_BOX_HORIZONTAL], 60);
  lines[line_count][60] = '\0';
  char footer[128];
  // The leading word "Message" matters: message_window_layout knows the footer by it and then
  // repeats the rule and this line on every page.
  format_string(footer, "Message Number:%3d/%3d%c:   Program:%s%02d:    Version:%s:", context,
                number, message_kind_letter(record), app.application_code, app.program_number,
                app.version_text);
  format_string(lines[line_count + 1], kMessageLineLength, "%-60.60s", footer);
  screen_putc(7);
  // Keys typed ahead would otherwise close the window before it is read.
  key_discard_pending();
  message_window(static_cast<int16_t>(line_count + 2), ATTR_ERROR, lines);
}

// Shows one message from its record; handle is the open message file or -1.
void show_record(int16_t context, int16_t number, uint8_t* record, int16_t handle,
                 const char* text) {
  char line[128];
  format_string(line, "%s%02d:%5s:%d/%d%c-%-58.58s", app.application_code, app.program_number,
                app.version_text, context, number, message_kind_letter(record),
                MessageText(record).text);
  if (!station_loaded) {
    console_print("\n\a%s\nPress Press RTN To Continue:", line);
    platform::console_read_byte();
    return;
  }
  const int line_count = message_line_count(record);
  if (record[MS_STYLE] == 'W' || screen_state().window != 0) {
    const auto size = static_cast<uint16_t>(line_count * kMessageLineLength + 2 * kMessageLineLength);
    // Without memory for the lines the message falls through to row 23 instead of being lost.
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

}  // namespace

int16_t display_message(int16_t context, int16_t number, const char* text) {
  uint8_t record[kMessageRecordLength];
  int16_t handle = -1;
  const bool found = read_message(number, record, &handle);
  // A handle of -1 keeps the window form from following continuations of a message that was not
  // found.
  show_record(context, number, record, found ? handle : -1, text);
  if (found && record[MS_KIND] == 'F') fatal_exit(0);
  if (!found) wait_for_return();
  // Tests the handle and not `found`, so a file left open by an unsuccessful read is closed too.
  if (handle != -1) fs_close(handle);
  return number;
}

int16_t wait_for_return() {
  static constexpr char kPrompt[] = "Please Enter RTN To Continue:";
  for (;;) {
    screen_clear_line(22);
    screen_print_at(22, 0, ATTR_PROMPT, "%s", kPrompt);
    char answer[2] = {};
    // The prompt fills columns 0 to 28; sizeof counts its zero as well, so 30 - 1 puts the cursor
    // in column 29.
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
  // Ends a hold whoever set it, unlike end_message_hold.
  message_hold = 0;
  message_line_shown = false;
  notice_held = false;
  return 0;
}

void hold_message_line() {
  message_hold = 1;
  message_line_shown = true;
  notice_held = true;
}

void end_message_hold() {
  if (!notice_held) return;
  notice_held = false;
  message_hold = 0;
}

void reset_message_display_for_tests() {
  message_line_shown = false;
  notice_held = false;
}
