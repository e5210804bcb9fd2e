// The payroll module menu QPAY00: Help, Date, New, or a program number.
#include <cstring>
#include "core/app_state.h"
#include "core/process.h"
#include "core/show_message.h"
#include "core/text_value.h"
#include "records/file_service.h"
#include "screen/dates.h"
#include "screen/field_edit.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "screen/screen_format.h"
#include "screen/screen_print.h"
#include "screen/video.h"
#include "shell/company.h"
#include "shell/header_menu.h"

namespace {

// Runs the payroll menu screen and turns the operator's choice into program help, a new date, a
// new company or a request for another program. module_menu first sets the application code,
// version and program number in app, because the header, the company file name and short program
// requests are built from them. It then loops on select_menu until a request leaves the program.
constexpr int16_t kCommandRow = 22;
constexpr int16_t kMenuArea = 1;

// The gap from 28 to 49 matches the program table, which has no rows there.
bool program_of_menu(int32_t n) { return (n >= 1 && n <= 27) || (n >= 50 && n <= 58); }

void paint_menu() {
  draw_header(0);
  paint_screen(kMenuArea);
}

}  // namespace

int16_t select_program_help() {
  char shown[kFileNameLength];
  format_string(shown, "%4s%2sDS.DAT", app.application_code, app.company_number);
  int16_t handle = -1;
  int16_t result = open_company_data(app.application_code, app.company_number, 0, &handle);
  if (result != 0) {
    show_message(56, result, shown);
    return result;
  }
  uint8_t programs[kCompanyRecordLength];
  result = fs_read(programs, kCompanyProgramsRecord, kCompanyRecordLength, handle);
  // Closed before the result is looked at, so a failed read does not leave the file open.
  fs_close(handle);
  if (result != 0) {
    show_message(56, result, shown);
    return result;
  }
  int32_t n = 0;
  for (;;) {
    screen_clear_line(kCommandRow);
    screen_print_at(kCommandRow, 0, ATTR_NORMAL, "Select Program Number    ");
    scratch_text[0] = 0;
    int16_t key = prompt_edit(kCommandRow, 22, EDIT_UPPER | ATTR_PROMPT, 2, scratch_text);
    if (key == EDIT_HELP) {
      help_show(0, 0, 'I', 0);
      continue;
    }
    screen_clear_line(kCommandRow);
    if (key == EDIT_BACK_UP) return BACK_UP;
    n = decimal_value(scratch_text);
    // The record is indexed by program number, one byte each: 12 is accepted only when
    // programs[12] is not zero. The range test comes first to keep the index valid.
    if (n > 0 && n < 100 && programs[n] != 0) break;
    show_message(0, 62, "");
  }
  help_show(0, static_cast<int16_t>(n), 'X', 0);
  return 0;
}

void module_menu() {
  copy_text(app.application_code, sizeof app.application_code, "QPAY");
  copy_text(app.version_text, sizeof app.version_text, "02.00");
  app.program_number = 0;
  copy_text(app.program_title, sizeof app.program_title, "Payroll");
  program_start();
  load_screen_formats();
  paint_menu();
  // validate_date takes no argument: the date is handed over in scratch_text and read back from
  // there. If it then reads 00/00/00, a date is asked for before the menu takes a choice.
  copy_text(scratch_text, 9, working_date());
  validate_date();
  if (std::strcmp(scratch_text, "00/00/00") == 0) {
    enter_new_date();
    paint_menu();
  }
  const char* const items[] = {nullptr, "Help", "Date", "New", "#"};
  constexpr int16_t kItems = 4;
  for (;;) {
    int16_t choice = select_menu(items, kItems, 2);
    switch (choice) {
      case 1:
        select_program_help();
        paint_screen(kMenuArea);
        break;
      case 2:
      case 3:
        if (choice == 2) {
          enter_new_date();
        } else {
          enter_new_company();
        }
        // Mode -2 refreshes the date and company in the header without clearing the menu below; it
        // is skipped while a message is held.
        if (!message_hold) draw_header(-2);
        break;
      default: {
        // Takes the item count off again: "12" arrives as 16 and requests "P12". A typed 0 arrives
        // as 4, the "#" item itself, and goes to the main menu; 30 falls in the gap and gets
        // message 62.
        int32_t n = choice - kItems;
        if (n == 0) request_program("MAINMENU");
        if (!program_of_menu(n)) {
          show_message(0, 62, "");
          break;
        }
        char request[4];
        format_string(request, "P%02d", n);
        request_program(request);
      }
    }
  }
}
