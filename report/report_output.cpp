// Writing composed lines to the chosen device, paging, the operator's pause, and starting,
// finishing and closing the output.
//
// Lines to a file or a printer are collected in one buffer and written out when it fills,
// at a pause, and when the output is finished or closed, so that a long list costs a write
// per few thousand characters, not one per line; a failed write is shown once (context 66)
// and the rest of the report is not written. The keyboard is looked at after the first line
// and then at most every 10 ms, not after every line: asking the terminal costs a system
// call, which would cost more than the line, and an operator's key is still seen at once.
#include <cstring>

#include "core/app_state.h"
#include "core/format.h"
#include "core/process.h"
#include "core/show_message.h"
#include "core/station.h"
#include "platform/system.h"
#include "records/file_service.h"
#include "report/printer_record.h"
#include "report/report.h"
#include "report/report_state.h"
#include "screen/abort_prompt.h"
#include "screen/keys.h"
#include "screen/screen_print.h"
#include "screen/video.h"
#include "shell/header_menu.h"

namespace {

constexpr int16_t kContextWrite = 66;
constexpr int16_t kContextOpen = 78;
constexpr int16_t kScreenPause = 20;      // the screen asks to go on every 20 lines of a page
constexpr int16_t kMessageRow = 23;
constexpr int kBufferSize = 16384;
constexpr const char* kContinue = "Please Enter RTN To Continue:";
constexpr int64_t kKeysEveryMs = 10;

struct OutputBuffer {
  char bytes[kBufferSize];
  int used = 0;
};
OutputBuffer buffer;
// When the keys were last read while printing (0 after the output began), and the lines
// written since the clock was last looked at.
int64_t keys_read_at = 0;
int lines_since_clock = 0;
constexpr int kLinesPerClock = 8;

uint8_t device() { return report_block().device; }

// The station's sequence at `offset` (at most 25 bytes up to its terminator).
void send_station(int offset) {
  const char* sequence = reinterpret_cast<const char*>(station_record + offset);
  screen_pass_through(sequence, static_cast<int>(strnlen(sequence, kSequenceLength)));
  screen_flush();
}

// The printer record's control string of the print mode: base PR_ON or PR_OFF.
void send_mode_string(int base) {
  const ReportState& state = report_state();
  const char* text = reinterpret_cast<const char*>(state.printer_record + base +
                                                   kPrintModeLength * state.print_mode);
  write_device(text, static_cast<int>(strnlen(text, kPrintModeLength)));
}

// Any key; Ctrl-Z opens the abort prompt and the wait goes on. Keys typed ahead are dropped.
void wait_for_key() {
  while (key_read() == KEY_ABORT) abort_prompt(true);
  key_discard_pending();
}

void screen_line(const char* text, int length) {
  ReportState& state = report_state();
  if (state.lines_on_page > 0 && state.lines_on_page % kScreenPause == 0) {
    screen_printf("%-79.79s", kContinue);
    wait_for_key();
    screen_printf("\r%40s\r", "");
  }
  // Every line ends in CR LF, an 80-character one too: a terminal that wraps only when the
  // next character comes (as xterm and the VT100) takes the CR back to its own line, and a
  // window wider than 80 columns does not run the lines together.
  screen_write(reinterpret_cast<const uint8_t*>(text), length);
  screen_putc('\r');
  screen_putc('\n');
  screen_flush();
}

void close_output_file() {
  LayoutControl& block = report_block();
  flush_device();
  if (block.output_handle >= 0 && block.output_handle != kOutputChosen) fs_close(block.output_handle);
  block.output_handle = kOutputChosen;
}

// Reads the keys typed while printing: "!!" ends the checks, 's' pauses.
void read_pause_keys() {
  ReportState& state = report_state();
  while (state.pause_enabled && key_waiting()) {
    const int16_t key = key_read();
    if (key == '!') {
      if (++state.bang_count >= 2) state.pause_enabled = false;
      continue;
    }
    state.bang_count = 0;
    if (key == 's' || key == 'S') {
      pause_for_operator();
      return;
    }
  }
}

// The pause check after a line, when the keys were not read in the last few milliseconds.
void pause_check() {
  if (!report_state().pause_enabled) return;
  if (keys_read_at != 0 && ++lines_since_clock < kLinesPerClock) return;
  lines_since_clock = 0;
  const int64_t now = platform::monotonic_ms();
  if (keys_read_at != 0 && now - keys_read_at < kKeysEveryMs) return;
  keys_read_at = now;
  read_pause_keys();
}

}  // namespace

void write_device(const char* bytes, int length) {
  ReportState& state = report_state();
  if (state.output_failed || length <= 0) return;
  if (device() == DEVICE_AUX) {
    screen_pass_through(bytes, length);
    return;
  }
  while (length > 0) {
    if (buffer.used == kBufferSize && !flush_device()) return;
    const int room = kBufferSize - buffer.used;
    const int take = length < room ? length : room;
    std::memcpy(buffer.bytes + buffer.used, bytes, static_cast<size_t>(take));
    buffer.used += take;
    bytes += take;
    length -= take;
  }
}

bool flush_device() {
  ReportState& state = report_state();
  LayoutControl& block = report_block();
  const int used = buffer.used;
  buffer.used = 0;
  if (used == 0 || state.output_failed) return !state.output_failed;
  int16_t result = FS_OK;
  if (device() == DEVICE_FILE) {
    result = block.output_handle >= 0 && block.output_handle != kOutputChosen
                 ? fs_write(buffer.bytes, -1, static_cast<int16_t>(used), block.output_handle)
                 : static_cast<int16_t>(FS_BAD_HANDLE);
  } else if (device() == DEVICE_PRINTER || device() == DEVICE_MODE_PRINTER) {
    result = fs_print(buffer.bytes, static_cast<int16_t>(used));
  }
  if (result == FS_OK) return true;
  state.output_failed = true;
  show_message(kContextWrite, result, device() == DEVICE_FILE ? state.output_file_name : printer_state().device);
  return false;
}

void emit_line(const char* text, int16_t length) {
  ReportState& state = report_state();
  if (length < 0) length = 0;
  if (device() == DEVICE_SCREEN) {
    screen_line(text, length);
  } else if (device() != DEVICE_NONE && device() != 0xFF) {
    bool blank = device() != DEVICE_FILE;
    for (int i = 0; i < length && blank; ++i) blank = text[i] == ' ';
    write_device(text, blank ? 0 : length);
    write_device("\r\n", 2);
  }
  ++state.lines_on_page;
  std::memset(state.line_buffer, ' ', state.line_width);
  if (state.check_keys) pause_check();
}

void end_page() {
  ReportState& state = report_state();
  if (device() == DEVICE_SCREEN) {
    screen_printf("\n\n%-79.79s", kContinue);
    wait_for_key();
    screen_printf("\r");
  } else if (!layout_loaded()) {
    state.line_width = 1;
    emit_line("\f", 1);
  } else {
    while (state.lines_on_page < state.page_length) {
      std::memset(state.line_buffer, ' ', state.line_width);
      emit_line(state.line_buffer, state.line_width);
    }
  }
  state.lines_on_page = 0;
}

void check_report_keys() { read_pause_keys(); }

int16_t lines_on_page() { return report_state().lines_on_page; }

void begin_report_output() {
  ReportState& state = report_state();
  LayoutControl& block = report_block();
  state.pause_enabled = true;
  state.bang_count = 0;
  keys_read_at = 0;
  switch (device()) {
    case DEVICE_AUX:
      send_station(ST_AUX_ON);
      break;
    case DEVICE_MODE_PRINTER:
      send_mode_string(PR_ON);
      break;
    case DEVICE_FILE:
      if (block.output_handle == kOutputChosen) {
        int16_t handle = -1;
        const int16_t result = fs_open(state.output_file_name, 3, &handle);
        if (result == FS_OK) {
          block.output_handle = handle;
        } else {
          state.output_failed = true;
          show_message(kContextOpen, result, state.output_file_name);
        }
      }
      break;
    case DEVICE_SCREEN:
      screen_clear_listing();
      break;
    default:
      break;
  }
}

void finish_report_output() {
  ReportState& state = report_state();
  switch (device()) {
    case DEVICE_AUX:
      send_station(ST_AUX_OFF);
      break;
    case DEVICE_FILE:
      if (state.lines_on_page > 0 && report_block().output_handle != kOutputChosen) end_page();
      close_output_file();
      break;
    case DEVICE_SCREEN:
      if (state.lines_on_page > 0) {
        screen_printf("\n\n%s", kContinue);
        while (key_read() == KEY_ABORT) abort_prompt(true);
        screen_clear_line(kMessageRow);
      }
      break;
    default:
      break;
  }
  key_discard_pending();
}

void close_report_output() {
  ReportState& state = report_state();
  LayoutControl& block = report_block();
  switch (device()) {
    case DEVICE_AUX:
      if (state.lines_on_page > 0) {
        send_station(ST_AUX_ON);
        end_page();
        send_station(ST_AUX_OFF);
      }
      break;
    case DEVICE_PRINTER:
    case DEVICE_MODE_PRINTER:
      if (state.lines_on_page > 0) end_page();
      if (device() == DEVICE_MODE_PRINTER) send_mode_string(PR_OFF);
      flush_device();
      fs_printer_close();
      break;
    case DEVICE_FILE:
      close_output_file();
      break;
    case DEVICE_SCREEN:
      draw_header(0);
      break;
    default:
      break;
  }
  buffer.used = 0;
  block.device = DEVICE_NONE;
  block.output_handle = -1;
  state.output_file_name[0] = '\0';
  state.lines_on_page = 0;
  state.output_failed = false;
}

void pause_for_operator() {
  ReportState& state = report_state();
  const bool on_screen = device() == DEVICE_SCREEN;
  if (device() == DEVICE_FILE) close_output_file();
  else if (device() == DEVICE_AUX) send_station(ST_AUX_OFF);
  else flush_device();
  if (!on_screen) screen_goto(22, 0);
  for (;;) {
    screen_use_attr(ATTR_PROMPT);
    screen_printf("\rSelect- Continue,Abort Print,Module Menu:%c\b", station_record[ST_INPUT_CHAR]);
    const int16_t key = key_read();
    if (key == 'C' || key == 'c') {
      screen_printf("\r%43r\r", ' ');
      screen_use_attr(ATTR_NORMAL);
      begin_report_output();
      return;
    }
    if (key == 'A' || key == 'a' || key == 'M' || key == 'm') {
      state.pause_enabled = false;
      finish_report_output();
      close_report_output();
      state.repeat_count = 0;
      delete_work_file();
      char request[16];
      if (key == 'A' || key == 'a') format_string(request, "P%s%02d", app.application_code, app.program_number);
      else format_string(request, "P00");
      request_program(request);
    }
    if (key == KEY_ABORT) {
      abort_prompt(true);
      continue;
    }
    screen_printf("\r%50s\rInvalid Entry - Try Again.\n", "");
  }
}
