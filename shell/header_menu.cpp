// The screen header (rows 0, 1 and 21) and the command-line menu of every program.
#include "shell/header_menu.h"

#include <cstring>
#include "core/app_state.h"
#include "core/process.h"
#include "core/show_message.h"
#include "core/station.h"
#include "core/text_value.h"
#include "screen/field_edit.h"
#include "screen/help.h"
#include "screen/message_display.h"
#include "screen/screen_format.h"
#include "screen/screen_print.h"
#include "screen/video.h"
#include "shell/company.h"
#include "shell/dispatch.h"

namespace {

// Draws the frame and titles around a program's screen and runs the one-line menu below them.
// draw_header builds rows 0, 1 and 21 from app, the company record and the station record, so
// these must be filled before a call that draws. select_menu composes its prompt from the caller's
// items and then loops, taking an input in turn as help, Quit, a program request, an item or a
// bare number; one that fits none brings the prompt back. Program requests leave through
// request_program, while items and numbers go back to the caller.
constexpr int16_t kColumns = 80;
constexpr int16_t kCommandRow = 22;
constexpr int16_t kMessageRow = 23;
constexpr int kMenuInputLength = 15;

bool is_utility(const char* application) {
  return std::strcmp(application, "UTIL") == 0 || std::strcmp(application, "QLTU") == 0;
}

// Starts half the text's length to the left of column 40: the seven letters of "Payroll" begin at
// 40 - 3 = 37. A text too long to centre begins at column 0.
void centre(int16_t row, int16_t flags, const char* text) {
  auto column = static_cast<int16_t>(kColumns / 2 - static_cast<int16_t>(std::strlen(text)) / 2);
  if (column < 0) column = 0;
  screen_print_at(row, column, flags, "%s", text);
}

// The zero-terminated text of the company record between two offsets.
void company_text(char* out, int from, int to) {
  // A field filled to its end has no zero of its own, so the scan also stops at `to` and the
  // terminator is added in the copy.
  int length = 0;
  while (from + length < to && app.company_record[from + length] != 0) ++length;
  std::memcpy(out, app.company_record + from, length);
  out[length] = 0;
}

}  // namespace

void draw_header(int16_t mode) {
  if (mode > 0) {
    clear_screen_area(mode);
    return;
  }
  screen_set_attr(ATTR_NORMAL);
  if (mode == 0 || mode == -1) screen_reset();
  if (mode == -1) return;
  uint8_t horizontal = station_record[ST_BOX_HORIZONTAL];
  screen_print_at(1, 0, ATTR_FRAME, "%*r", kColumns, horizontal);
  screen_print_at(21, 0, ATTR_FRAME, "%*r", kColumns, horizontal);
  screen_print_at(21, 5, ATTR_FRAME, "F1=Help");
  char title[COMPANY_TITLE];
  if (std::strcmp(app.application_code, "UTIL") == 0) {
    copy_text(title, sizeof title, "Solvanter+ Grande");
  } else if (std::strcmp(app.application_code, "QLTU") == 0) {
    copy_text(title, sizeof title, "Solvanter+ Compact");
  } else {
    company_text(title, COMPANY_TITLE, kCompanyRecordLength);
  }
  // The widths add up to the 80 columns of the row. For program 0 of QPAY the right part reads
  // "Ver.QPAY00:02.00" and the date; the blanks in the middle leave room for the program title,
  // which is centred over them next.
  screen_print_at(0, 0, ATTR_FRAME, "%-25.25s  %s     Ver.%4.4s%02.2d:%5.5s %8.8s", title,
                  "                       ", app.application_code, app.program_number,
                  app.version_text, working_date());
  centre(0, ATTR_PROMPT, app.program_title);
  char name[COMPANY_TITLE];
  company_text(name, COMPANY_NAME, COMPANY_TITLE);
  size_t length = std::strlen(name);
  while (length > 0 && name[length - 1] == ' ') name[--length] = 0;
  bool number_blank = app.company_number[0] == 0 ||
                      std::strspn(app.company_number, " ") == std::strlen(app.company_number);
  // With a blank company number, or company 00, row 1 stays a plain line.
  if (!number_blank && std::strcmp(app.company_number, "00") != 0) {
    format_string(scratch_text, " %2s-%s ", app.company_number, name);
    centre(1, ATTR_FRAME, scratch_text);
  }
  if (is_utility(app.application_code)) {
    screen_print_at(1, 58, ATTR_FRAME, "Console:%02d", station_number());
  }
}

namespace {

// The program request typed at a menu ("P5", "P05", "PQLED3"): gives false when the input
// breaks a rule, else the request "Paaaann" in `request`.
bool parse_program_request(const char* input, char* request) {
  size_t length = std::strlen(input);
  char application[5];
  const char* digits;
  // A digit right after the P means a program of the current application: under QPAY, "P5" becomes
  // "PQPAY05".
  if (is_digit(input[1])) {
    if (length < 2 || length > 3) return false;
    copy_text(application, sizeof application, app.application_code);
    digits = input + 1;
  } else {
    // The P, four characters of application code and at most two digits give lengths 5 to 7, so
    // "PQLED3" becomes "PQLED03".
    if (length < 5 || length > 7) return false;
    if (!is_letter(input[1]) || !is_letter_or_digit(input[2]) || !is_letter(input[3]) ||
        !is_letter(input[4])) {
      return false;
    }
    if (input[5] != 0 && !is_digit(input[5])) return false;
    std::memcpy(application, input + 1, 4);
    application[4] = 0;
    digits = input + 5;
  }
  // Every character after the code must be a digit, so that "P5X" is not taken for P5.
  if (*digits != 0 && !all_digits(digits)) return false;
  int32_t number = decimal_value(digits);
  if (number > 99) return false;
  format_string(request, kMenuInputLength + 1, "P%4.4s%02d", application, number);
  return true;
}

// True when `input` is the beginning of the item's text, upper-cased.
bool item_begins_with(const char* item, const char* input) {
  // Only the item is upper-cased, because the input comes from a field edited with EDIT_UPPER.
  char upper[kScratchLength + 1];
  copy_text(upper, sizeof upper, item);
  upper_case(upper);
  return std::strncmp(upper, input, std::strlen(input)) == 0;
}

void show_menu_prompt(const char* prompt) {
  screen_set_attr(ATTR_NORMAL);
  screen_clear_line(kCommandRow);
  screen_print_at(kCommandRow, 0, ATTR_NORMAL, "%s", prompt);
}

}  // namespace

int16_t select_menu(const char* const* items, int16_t count, int16_t mode) {
  char prompt[kScratchLength + 1] = "Select- Quit,";
  int16_t p_item = 0;
  for (int16_t i = 1; i <= count; ++i) {
    std::strncat(prompt, items[i], sizeof prompt - std::strlen(prompt) - 1);
    std::strncat(prompt, ",", sizeof prompt - std::strlen(prompt) - 1);
    // Remembers the first item that starts with P, since P also starts a program request and the
    // two must be told apart below.
    if (p_item == 0 && items[i][0] == 'P') p_item = i;
  }
  // The comma after the last item becomes the colon that ends the prompt.
  prompt[std::strlen(prompt) - 1] = ':';
  bool numbers = count > 0 && items[count][0] == '#';
  auto column = static_cast<int16_t>(std::strlen(prompt));
  // A long prompt gives up its end: the field starts at column 65 at the latest, so that its 15
  // characters stay on the row.
  if (column > kColumns - kMenuInputLength) column = kColumns - kMenuInputLength;
  operator_at_menu();
  for (;;) {
    show_menu_prompt(prompt);
    char input[kMenuInputLength + 1] = "";
    int16_t result = prompt_edit(kCommandRow, column, EDIT_UPPER | ATTR_PROMPT, kMenuInputLength,
                                input);
    if (result == EDIT_HELP) {
      if (app.program_number == 0) {
        help_show(0, 0, 'O', 0);
      } else {
        help_show(0, app.program_number, 'X', 0);
      }
      continue;
    }
    if (result != EDIT_ACCEPTED || input[0] == 0) continue;
    // The "#" in the prompt only stands for a number, so typing the sign itself earns an
    // explanation instead of being matched as an item.
    if (input[0] == '#') {
      screen_clear_line(kMessageRow);
      screen_print_at(kMessageRow, 0, ATTR_PROMPT, "Please Enter A Number From The Above Menu\a");
      hold_message_line();
      continue;
    }
    if (input[0] == 'Q') {
      screen_clear_line(kCommandRow);
      screen_print_at(kCommandRow, 0, ATTR_PROMPT, "Quit Selected.");
      // Mode 0 quits to the module menu and mode 2 to the main menu, both by request; modes 1 and
      // 3 leave the decision to the caller.
      if (mode == 0 || mode == 2) {
        screen_set_attr(ATTR_NORMAL);
        request_program(mode == 0 ? "P00" : "MAINMENU");
      }
      if (mode == 1 || mode == 3) return 0;
      continue;
    }
    // An item starting with P wins over a program request when the input begins its text: with an
    // item "Print", "PR" selects it and "P5" is still a request.
    if (input[0] == 'P' && !(p_item != 0 && item_begins_with(items[p_item], input))) {
      char request[kMenuInputLength + 1];
      if (!parse_program_request(input, request)) continue;
      // Mode 3 checks the form of the request but refuses to leave the program, showing message
      // 413.
      if (mode == 3) {
        show_message(21, 413, "");
        continue;
      }
      request_program(request);
    }
    // The first match wins: with "Date" before "Delete", "D" gives Date and "DE" is needed for
    // Delete.
    for (int16_t i = 1; i <= count; ++i) {
      if (item_begins_with(items[i], input)) {
        screen_clear_line(kCommandRow);
        screen_print_at(kCommandRow, 0, ATTR_NORMAL, "%s Selected.", items[i]);
        return i;
      }
    }
    // Numbers are offset by the item count so that they cannot be confused with an item: with four
    // items, "12" gives 16. Anything from 100 up prompts again.
    if (is_digit(input[0]) && numbers && all_digits(input)) {
      int32_t n = decimal_value(input);
      if (n < 100) return static_cast<int16_t>(count + n);
    }
  }
}
