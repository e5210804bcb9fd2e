// Company, working date and program authorization: the common start of every program.
//
// Invariants:
//  (1) No company number reaches a file name unless it is two letters or digits.
//  (2) A typed authorization code is never shown (the echo is X) nor kept after the check.
//  (3) app.company_record changes only as a whole record read without failure, or to zero.
#include "shell/company.h"

#include <cstring>
#include "core/app_state.h"
#include "core/process.h"
#include "core/show_message.h"
#include "core/station.h"
#include "core/text_value.h"
#include "records/byte_order.h"
#include "records/file_service.h"
#include "records/message.h"
#include "records/region_lock.h"
#include "screen/dates.h"
#include "screen/field_edit.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "screen/message_display.h"
#include "screen/screen_format.h"
#include "screen/screen_print.h"
#include "screen/video.h"
#include "shell/system_tables.h"

namespace {

constexpr int kCompanyRecord = 0;
// The highest n read from the authorization record: its word lies at bytes 208 and 209, inside the
// 216-byte record.
constexpr int16_t kHighestFunction = AUTH_SYSTEM_MANAGER;
constexpr int kCodeLength = 5;
constexpr int16_t kCommandRow = 22;
constexpr const char* kNoDate = "00/00/00";
constexpr const char* kConfigFile = "UTCONFIG.DAT";
constexpr const char* kBuiltInCompany = "Quarn Systems, Inc.";
// Indexed by n - 100, so the order must follow AUTH_CLEAR to AUTH_SYSTEM_MANAGER.
constexpr const char* kFunctionNames[] = {"Clear", "Purge", "Delete", "Reprint",
                                          "System Manager"};

bool ends_in_il(const char* application) {
  size_t length = std::strlen(application);
  // The length test comes first so that a one-character code never gives a pointer before its
  // start.
  return length >= 2 && std::strcmp(application + length - 2, "IL") == 0;
}

// The company data file's name as messages show it.
void shown_company_file(char* name, const char* application, const char* company) {
  format_string(name, kFileNameLength, "%4s%2sDS.DAT", application, company);
}

// Opens the company data file shared; 1 (no such file, or an invalid number) becomes 66.
int16_t open_company_file(const char* application, const char* company, int16_t* handle) {
  int16_t result = open_company_data(application, company, 0, handle);
  return result == FS_NOT_FOUND ? int16_t{66} : result;
}

// Reads one 216-byte record of the company data file into `record`.
int16_t read_company_file(const char* application, const char* company, int32_t number,
                          uint8_t* record) {
  int16_t handle = -1;
  int16_t result = open_company_file(application, company, &handle);
  if (result != 0) return result;
  result = fs_read(record, number, kCompanyRecordLength, handle);
  fs_close(handle);
  return result;
}

// Writes the station record to UTCONFIG.DAT under an exclusive open; with `reread`, the
// record is read first and only the two dates are changed.
constexpr int kConfigRetries = 100;

// With `reread` the new date is taken from scratch_text, which the caller must have filled;
// without it station_record is written as it stands in memory. A negative record number gives 62
// with no message.
int16_t store_station_dates(int16_t context, bool reread) {
  char name[kFileNameLength];
  directory_file_name(name, sizeof name, "AUSER", kConfigFile);
  int32_t number = station_record_number();
  if (number < 0) return 62;
  int16_t handle = -1;
  int16_t result = fs_open(name, 1, &handle);
  // Another station writing its own record holds the file for a moment only; a station
  // starting at the same time waits that moment out instead of reporting it.
  for (int attempt = 0; result == FS_DENIED && attempt < kConfigRetries; ++attempt) {
    // Only FS_DENIED is retried, at most 100 times after the first open; another result ends the
    // wait at once.
    retry_pause();
    result = fs_open(name, 1, &handle);
  }
  if (result != 0) {
    show_message(context, result, reread ? kConfigFile : name);
    return result;
  }
  if (reread) {
    char date[9];
    copy_text(date, sizeof date, scratch_text);
    uint8_t record[kStationRecordLength];
    // The read goes into a local buffer, so a failure leaves station_record as it was. On success
    // the stored record replaces the one in memory, apart from the two dates.
    result = fs_read(record, number, kStationRecordLength, handle);
    if (result == 0) {
      std::memcpy(station_record, record, kStationRecordLength);
      std::memcpy(station_record + ST_WORKING_DATE, date, 9);
      std::memcpy(station_record + ST_LAST_DATE, date, 9);
    }
  }
  // A failed reread skips the write, yet still passes through the close and the message below.
  if (result == 0) result = fs_write(station_record, number, kStationRecordLength, handle);
  fs_close(handle);
  if (result != 0) show_message(context, result, kConfigFile);
  return result;
}

}  // namespace

bool company_number_valid(const char* company) {
  // The tests run left to right and stop at the first failure: for "7" the second one meets the
  // terminator, and company[2] is not read.
  return is_letter_or_digit(company[0]) && is_letter_or_digit(company[1]) && company[2] == 0;
}

void company_file_name(char* name, const char* application, const char* company) {
  name[0] = 0;
  if (!company_number_valid(company)) return;
  if (format_string(name, kFileNameLength, "%s%4s%2sDS.DAT", env_text("AUSER"), application,
                    company) >= kFileNameLength) {
    // A cut-off name could be that of another file, so none is given; open_company_data turns the
    // empty name into FS_NOT_FOUND.
    name[0] = 0;
  }
}

int16_t open_company_data(const char* application, const char* company, int16_t mode,
                          int16_t* handle) {
  char name[kFileNameLength];
  company_file_name(name, application, company);
  if (name[0] == 0) return FS_NOT_FOUND;
  return fs_open(name, mode, handle);
}

int16_t program_start() {
  load_station_record();
  if (!station_loaded) {
    request_program(std::strncmp(kShellRequest, "QOMNI", 5) == 0 ? "PUTIL02" : "PQLTU02");
  }
  screen_set_attr(ATTR_NORMAL);
  reset_screen_layout();
  reset_report_layout();
  if (!preloaded_messages_loaded()) load_preloaded_messages();
  // The date is checked in scratch_text, where validate_date works. If it comes out as 00/00/00
  // there is no usable working date, and the system date takes its place.
  copy_text(scratch_text, 9, working_date());
  validate_date();
  if (std::strcmp(scratch_text, kNoDate) == 0) set_date_from_system();
  if (app.application_code[0] != 'Q') {
    // Company "00" also skips the authorization check below.
    copy_text(app.company_number, sizeof app.company_number, "00");
  } else {
    char company[3];
    if (station_company(app.application_code, company) == 0) {
      copy_text(app.company_number, sizeof app.company_number, company);
    }
  }
  // Program 0 and company "00" need no authorization code.
  if (app.program_number != 0 && std::strcmp(app.company_number, "00") != 0 &&
      app.application_code[0] == 'Q') {
    const int16_t allowed =
        check_authorization(app.application_code, app.company_number, app.program_number);
    if (allowed == 22) {
      show_message(0, 22, "");
      // The module menu clears the screen at once; the operator reads the refusal first.
      if (station_loaded) wait_for_return();
    }
    if (allowed == 22 || allowed == BACK_UP) request_program("P00");
  }
  return load_company_record(app.application_code, app.company_number);
}

int16_t set_date_from_system() {
  char time[6];
  // scratch_text carries the date through both following calls: validate_date checks it there, and
  // store_station_dates copies it from there into both date fields.
  fs_date_time(scratch_text, time);
  validate_date();
  return store_station_dates(136, true);
}

int16_t enter_new_date() {
  if (!station_loaded) return 62;
  for (;;) {
    screen_print_at(kCommandRow, 50, ATTR_NORMAL, "Enter New Date");
    // Refilled on each pass, so after help or a refused date the prompt starts again from the
    // current working date.
    copy_text(scratch_text, 9, working_date());
    int16_t result = prompt_edit(kCommandRow, 65, ATTR_PROMPT, 8, scratch_text);
    if (result == EDIT_HELP) {
      help_show(0, 0, 'D', 0);
      continue;
    }
    if (result == EDIT_BACK_UP) break;
    validate_date();
    // validate_date leaves a date beginning with "00" when it refuses the entry; such a date is
    // reported and asked for again.
    if (std::strncmp(scratch_text, "00", 2) != 0) {
      copy_text(working_date(), 9, scratch_text);
      break;
    }
    show_message(9, 62, "");
  }
  screen_print_at(kCommandRow, 50, ATTR_NORMAL, "%25r", ' ');
  // Backing out also ends here, and the record is then written with the working date unchanged.
  return store_station_dates(9, false);
}

int16_t enter_new_company() {
  char number[3];
  copy_text(number, sizeof number, app.company_number);
  for (;;) {
    screen_clear_line(kCommandRow);
    screen_print_at(kCommandRow, 0, ATTR_NORMAL, "Enter New Company Number");
    int16_t result = prompt_edit(kCommandRow, 25, EDIT_UPPER | ATTR_PROMPT, 2, number);
    if (result == EDIT_HELP) {
      help_show(0, 0, 'H', 0);
      continue;
    }
    if (result == EDIT_BACK_UP) return BACK_UP;
    if (!company_number_valid(number) || std::strcmp(number, "00") == 0) {
      show_message(8, 62, "");
      continue;
    }
    if (std::strcmp(app.application_code, "OMNI") == 0) {
      // For OMNI the number is taken at once, without opening a company data file or changing the
      // station's company.
      copy_text(app.company_number, sizeof app.company_number, number);
      return 0;
    }
    char shown[kFileNameLength];
    shown_company_file(shown, app.application_code, number);
    int16_t handle = -1;
    // The open only tests that the company's file can be reached. A missing file (66) asks again,
    // while another failure leaves the prompt with the old company still in force.
    result = open_company_file(app.application_code, number, &handle);
    if (result == 0) {
      fs_close(handle);
    } else {
      show_message(8, result, shown);
      if (result == 66) continue;
      return result;
    }
    // The station's company is stored before app.company_number changes, so a failure here leaves
    // the program on its old company.
    result = set_station_company(app.application_code, number);
    if (result != 0) return result;
    copy_text(app.company_number, sizeof app.company_number, number);
    result = load_company_record(app.application_code, app.company_number);
    show_message(8, result, shown);
    return result;
  }
}

int16_t check_authorization(const char* application, const char* company, int16_t n) {
  if (n < 0 || n > kHighestFunction) return 22;
  uint8_t codes[kCompanyRecordLength];
  int16_t result = read_company_file(application, company, kCompanyAuthorizationRecord, codes);
  if (result != 0) return result;
  // Program 4 has its code in bytes 8 and 9; 0x30 0x39 there is 12345. A code above 32767 turns
  // negative here, and the typed value below is narrowed the same way, so 40000 becomes -25536 on
  // both sides and still matches.
  auto stored = static_cast<int16_t>(get_be16(codes + 2 * n));
  if (stored == 0) return 0;
  char label[20];
  if (n <= 99) {
    format_string(label, "Program %4s%02d", application, n);
  } else {
    copy_text(label, sizeof label, kFunctionNames[n - 100]);
  }
  screen_clear_line(kCommandRow);
  char prompt[kScratchLength + 1];
  // The prompt's length is the column where the first X appears, so the echo follows the text
  // whatever the label's length.
  int16_t column = format_string(prompt, "Enter Company %2s's Authorization For %s:", company,
                                 label);
  screen_print_at(kCommandRow, 0, ATTR_PROMPT, "%s", prompt);
  char typed[kCodeLength + 1] = {};
  int count = 0;
  char key_text[1] = {0};
  bool backed_out = false;
  for (;;) {
    const auto at = static_cast<int16_t>(column + count);
    // The result is handled as a single key; this loop itself keeps the typed characters, their
    // count and the echo.
    int16_t key = field_edit(kCommandRow, at, ATTR_PROMPT, 0, key_text);
    if (key == KEY_RETURN) {
      // A "-" typed alone backs out, as at every prompt.
      backed_out = count == 1 && typed[0] == '-';
      break;
    }
    if (key == KEY_F1 && count == 0) {
      help_show(0, 0, 'Z', 0);
      continue;
    }
    if (key == KEY_UP || key == KEY_ESC || (key == KEY_TAB && count == 0)) {
      backed_out = true;
      break;
    }
    if (key == KEY_BACKSPACE) {
      if (count > 0) {
        // Clearing the character keeps `typed` zero-terminated. With column 50 and three
        // characters typed, `at` is 53 and the last X, at 52, is blanked.
        typed[--count] = 0;
        screen_print_at(kCommandRow, static_cast<int16_t>(at - 1), ATTR_PROMPT, " ");
      }
      continue;
    }
    // Tested before anything is stored: five characters and the terminator fill `typed`, so a
    // further key only sounds the bell.
    if (count == kCodeLength) {
      screen_print_at(kCommandRow, at, ATTR_PROMPT, "\a");
      continue;
    }
    if (key < ' ' || key > '~') continue;
    typed[count] = static_cast<char>(key);
    screen_print_at(kCommandRow, at, ATTR_PROMPT, "X");
    ++count;
  }
  auto entered = static_cast<int16_t>(decimal_value(typed));
  // The wipe follows the conversion and precedes each return below, so neither a back-out nor a
  // wrong code leaves the typed text behind.
  std::memset(typed, 0, sizeof typed);
  screen_clear_line(kCommandRow);
  if (backed_out) return BACK_UP;
  if (entered != stored) return 22;
  // Only Clear, Purge, Delete and Reprint are confirmed on the command row; programs and System
  // Manager leave it blank.
  if (n >= AUTH_CLEAR && n <= AUTH_REPRINT) {
    screen_print_at(kCommandRow, 0, ATTR_PROMPT, "%s Selected.", label);
  }
  return 0;
}

int16_t load_company_record(const char* application, const char* company) {
  // Zeroed first, so a failed read leaves an empty record and not the previous company's.
  std::memset(app.company_record, 0, kCompanyRecordLength);
  // Tested before company "00", so such an application gets the built-in name with that number
  // too. The number's two characters are ended by the zero byte left from the clearing.
  if (ends_in_il(application)) {
    std::memcpy(app.company_record + COMPANY_NUMBER, "00", 2);
    copy_text(reinterpret_cast<char*>(app.company_record + COMPANY_NAME),
              COMPANY_TITLE - COMPANY_NAME, kBuiltInCompany);
    return 0;
  }
  if (std::strcmp(company, "00") == 0) return 0;
  uint8_t record[kCompanyRecordLength];
  int16_t result = read_company_file(application, company, kCompanyRecord, record);
  if (result != 0) return result;
  // Ends the name at offset 188 and the title at 215 whatever the file holds, so text read from
  // either field stays inside it.
  record[COMPANY_TITLE - 1] = 0;
  record[kCompanyRecordLength - 1] = 0;
  std::memcpy(app.company_record, record, kCompanyRecordLength);
  return 0;
}
