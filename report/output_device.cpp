// The output device questions on row 22: the device or print mode, the printer number (with
// a wait while the printer is busy), the print mode's printer record, the file name and
// whether to empty an existing file.
#include <cstring>

#include "core/format.h"
#include "core/show_message.h"
#include "core/station.h"
#include "core/text_value.h"
#include "platform/printer.h"
#include "records/file_service.h"
#include "records/region_lock.h"
#include "report/printer_record.h"
#include "report/report.h"
#include "report/report_state.h"
#include "screen/field_edit.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "screen/screen_print.h"
#include "screen/video.h"

namespace {

constexpr int16_t kRow = 22;
constexpr int16_t kContextDevice = 69;
constexpr int16_t kContextPrinterRecord = 78;
constexpr int16_t kInvalidEntry = 62;
constexpr int16_t kPrinterNotSetUp = 71;
constexpr int16_t kNoAuxPort = 72;
constexpr int kWaitAttempts = 32767;
constexpr int16_t kPromptFlags = EDIT_UPPER | ATTR_PROMPT;

// Help texts of the questions: (0, 0, 'P', number).
enum Help : int16_t { HELP_DEVICE = 80, HELP_PRINTER = 78, HELP_WAIT = 84, HELP_FILE = 70,
                      HELP_DELETE = 69 };

enum Step { STEP_DEVICE, STEP_DONE };

// Asks `prompt` on row 22 and edits `answer` (`length` characters at `column`, upper case
// unless `flags` say otherwise); the help key shows help `help` and asks again. Gives
// field_edit's result.
int16_t ask(const char* prompt, int16_t column, int16_t length, char* answer, int16_t help,
            int16_t flags = kPromptFlags) {
  for (;;) {
    screen_clear_line(kRow);
    screen_print_at(kRow, 0, ATTR_PROMPT, "%s", prompt);
    const int16_t result = field_edit(kRow, column, flags, length, answer);
    if (result != EDIT_HELP) return result;
    help_show(0, 0, 'P', help);
  }
}

void selected(const char* format, const char* text) {
  screen_clear_line(kRow);
  screen_print_at(kRow, 0, ATTR_PROMPT, format, text);
}

// A Y or N answer at `column` of the prompt; gives 'Y', 'N' or 45.
int16_t yes_or_no(const char* prompt, int16_t column, int16_t help) {
  for (;;) {
    char answer[2] = {};
    if (ask(prompt, column, 1, answer, help) == EDIT_BACK_UP) return BACK_UP;
    if (answer[0] == 'Y' || answer[0] == 'N') return answer[0];
    show_message(kContextDevice, kInvalidEntry, "");
  }
}

// The printer record of printer `number` (the default printer's for 0 and 99) from
// UTCONFIG.DAT; a failure is shown and leaves the record empty, so that nothing is sent.
void load_printer_record(int16_t number) {
  ReportState& state = report_state();
  std::memset(state.printer_record, 0, sizeof state.printer_record);
  char name[kFileNameLength];
  int16_t result = FS_BAD_PATH;
  int16_t handle = -1;
  if (directory_file_name(name, sizeof name, "AUSER", "UTCONFIG.DAT")) result = fs_open(name, 0, &handle);
  const int32_t record = printer_record_number(number);
  if (result == FS_OK) result = fs_read(state.printer_record, record, kPrinterRecordLength, handle);
  if (handle >= 0) fs_close(handle);
  if (result == FS_OK) return;
  std::memset(state.printer_record, 0, sizeof state.printer_record);
  show_message(kContextPrinterRecord, result, "UTCONFIG.DAT");
}

// Opens the printer, waiting while the operator wants to. Gives true when it is open.
bool open_printer(int16_t* number) {
  // The default printer is the first: the printer service knows it as 0.
  int16_t service_number = *number == kDefaultPrinter ? 0 : *number;
  int16_t result = fs_printer_select(&service_number);
  for (;;) {
    if (result == FS_OK) {
      if (*number != kDefaultPrinter) *number = service_number;
      return true;
    }
    const char* device = printer_state().device;
    if (result == FS_BAD_PATH && device[0] != '\0' && !platform::printer_configured(device)) {
      show_message(kContextDevice, kPrinterNotSetUp, device);
      return false;
    }
    show_message(kContextDevice, result, device);
    if (yes_or_no("Do You Want To Wait   (Y/N)", 20, HELP_WAIT) != 'Y') return false;
    for (int attempt = 0; attempt < kWaitAttempts && result != FS_OK; ++attempt) {
      retry_pause();
      service_number = *number == kDefaultPrinter ? 0 : *number;
      result = fs_printer_select(&service_number);
    }
    if (result != FS_OK) return false;
  }
}

Step choose_printer(char device) {
  ReportState& state = report_state();
  int16_t number = kDefaultPrinter;
  if (highest_printer_number > 1) {
    char prompt[32];
    format_string(prompt, "Printer No.    (0-%d)", highest_printer_number);
    // 0, the default printer, is offered.
    char answer[3] = "0";
    for (;;) {
      if (ask(prompt, 12, 2, answer, HELP_PRINTER) == EDIT_BACK_UP) return STEP_DEVICE;
      number = static_cast<int16_t>(decimal_value(answer));
      if (all_digits(answer) && number >= 0 && number <= highest_printer_number) break;
      show_message(kContextDevice, kInvalidEntry, "");
    }
  }
  if (!open_printer(&number)) return STEP_DEVICE;
  char mode[16] = "";
  if (device == DEVICE_MODE_PRINTER) {
    if (state.print_mode == 0) format_string(mode, " Compressed");
    else format_string(mode, " Mode %d", state.print_mode);
    load_printer_record(number);
  }
  if (number == kDefaultPrinter) {
    selected("Printer Selected%s.", mode);
  } else {
    char text[64];
    format_string(text, "Printer %d Selected%s.", number, mode);
    selected("%s", text);
  }
  return STEP_DONE;
}

// Creates (or empties) the file and closes it again. Gives the result.
int16_t empty_file(char* name) {
  int16_t handle = -1;
  const int16_t result = fs_create(name, 1, &handle);
  if (handle >= 0) fs_close(handle);
  return result;
}

Step choose_file() {
  ReportState& state = report_state();
  for (;;) {
    // File names keep their case: only the name's last part is upper-cased, when it is opened.
    if (ask("File Name", 10, kOutputNameLength, state.output_file_name, HELP_FILE, ATTR_PROMPT) ==
        EDIT_BACK_UP) {
      state.output_file_name[0] = '\0';
      return STEP_DEVICE;
    }
    char* name = state.output_file_name;
    size_t start = std::strspn(name, " ");
    std::memmove(name, name + start, std::strlen(name + start) + 1);
    for (size_t end = std::strlen(name); end > 0 && name[end - 1] == ' '; --end) name[end - 1] = '\0';
    if (name[0] == '\0') {
      show_message(kContextDevice, kInvalidEntry, "");
      continue;
    }
    int16_t handle = -1;
    int16_t result = fs_open(name, 0, &handle);
    if (handle >= 0) fs_close(handle);
    if (result == FS_OK) {
      const int16_t answer = yes_or_no("File already exists - Delete   (Y/N)", 29, HELP_DELETE);
      if (answer != 'Y') continue;
      result = empty_file(name);
    } else if (result == FS_NOT_FOUND) {
      result = empty_file(name);
    }
    if (result != FS_OK) {
      show_message(kContextDevice, result, name);
      continue;
    }
    selected("File %s Selected.", name);
    report_block().output_handle = kOutputChosen;
    return STEP_DONE;
  }
}

bool has_aux_port() { return station_record[ST_AUX_ON] != 0; }

}  // namespace

int16_t select_output_device() {
  ReportState& state = report_state();
  LayoutControl& block = report_block();
  for (;;) {
    char answer[2] = "P";
    const int16_t result =
        ask("Select- Screen,Printer,Compressed,Aux Port,File,Mode   (S,P,C,A,F,Mode(0-9))", 53, 1,
            answer, HELP_DEVICE);
    if (result == EDIT_BACK_UP) {
      block.device = DEVICE_NONE;
      return BACK_UP;
    }
    char device = answer[0];
    if (device >= '0' && device <= '9') {
      state.print_mode = static_cast<int16_t>(device - '0');
      device = DEVICE_MODE_PRINTER;
    } else if (device == DEVICE_MODE_PRINTER) {
      state.print_mode = 0;
    }
    if (std::strchr("SPCAF", device) == nullptr || device == '\0') {
      show_message(kContextDevice, kInvalidEntry, "");
      continue;
    }
    if (device == DEVICE_AUX && !has_aux_port()) {
      show_message(kContextDevice, kNoAuxPort, "");
      continue;
    }
    block.device = static_cast<uint8_t>(device);
    block.output_handle = -1;
    state.lines_on_page = 0;
    state.output_failed = false;
    Step step = STEP_DONE;
    if (device == DEVICE_PRINTER || device == DEVICE_MODE_PRINTER) step = choose_printer(device);
    else if (device == DEVICE_FILE) step = choose_file();
    else selected("%s", device == DEVICE_AUX ? "Aux Port Selected." : "Screen Selected.");
    if (step == STEP_DONE) return 0;
    block.device = DEVICE_NONE;
  }
}
