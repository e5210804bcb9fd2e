// The maintenance frame: the parts of every set-up program's life that do not depend on
// which file it keeps.
#include "payroll/maintenance_frame.h"

#include <cstdlib>
#include <cstring>

#include "core/app_state.h"
#include "core/format.h"
#include "core/numbers.h"
#include "core/process.h"
#include "core/show_message.h"
#include "payroll/control_values.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "screen/keys.h"
#include "screen/message_window.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"
#include "shell/company.h"
#include "shell/header_menu.h"

namespace {

// The key field is field 1 of screen 2 in every program that keeps a numbered file.
constexpr int16_t kKeyScreen = 2;

struct FrameState {
  bool sure = false;
  const char* items[6] = {"", "Add", "Change", "Delete", "View", "Turn Sure On"};
};
FrameState frame;

bool blank(const char* text) {
  for (; *text; ++text)
    if (*text != ' ') return false;
  return true;
}

}  // namespace

void start_maintenance_program(const ProgramIdentity& identity) {
  std::memcpy(app.application_code, "QPAY", 5);
  format_string(app.version_text, "%s", identity.version);
  format_string(app.program_title, "%s", identity.title);
  app.program_number = identity.number;
  program_start();
  if (load_screen_formats() != 0) {
    char menu[] = "P00";
    request_program(menu);
  }
  draw_header(0);
}

void read_control_values(bool with_class_2) {
  int16_t handle = -1;
  FileListEntry list[] = {{FILE_EMPLOYEES, 1, 0, &handle}, {0, 0, 0, nullptr}};
  open_file_list(app.application_code, app.company_number, list);
  int16_t result = read_payroll_control(handle, with_class_2);
  if (result != 0) report_record_error(result, handle);
  close_file_list(list);
}

int32_t read_capacity(int16_t handle) {
  int32_t header = 0;
  if (record_op(PART_HEADER, &header, handle, 'g') != 0) return 0;
  int32_t capacity = 0;
  field_get(PART_HEADER, FIELD_CAPACITY, &capacity, handle);
  return capacity;
}

bool sure_mode() { return frame.sure; }

int16_t toggle_sure() {
  frame.sure = !frame.sure;
  frame.items[5] = frame.sure ? "Turn Sure Off" : "Turn Sure On";
  return 0;
}

void reset_sure_mode() {
  frame.sure = false;
  toggle_sure();
}

int16_t read_action_bar() {
  for (;;) {
    int16_t choice = select_menu(frame.items, 5, 0);
    if (choice == 5) {
      toggle_sure();
      continue;
    }
    if (choice >= ACTION_ADD && choice <= ACTION_VIEW) return choice;
  }
}

bool confirmed() { return !frame.sure || confirm() == 1; }

void show_record_number(NumberedFile& file, int32_t record) {
  format_string(file.key_text, 6, "%5ld", static_cast<long>(record));
  show_fields(kKeyScreen, 0);
}

namespace {

// Enters the key field; gives 45 on back-out, else 0 with the typed text in key_text. The
// key shown stays for selection (RTN on it browses on); an add starts from an empty key.
int16_t enter_key(NumberedFile& file, bool empty_key) {
  if (empty_key) file.key_text[0] = '\0';
  clear_record_part(PART_DATA, file.handle);
  int16_t state = 0;
  if (enter_screen(-kKeyScreen, 0, &state) == 45) {
    file.clear_screens();
    return 45;
  }
  return 0;
}

// The typed key as a record number in 1..capacity, or 0 after message 62.
int32_t typed_number(NumberedFile& file) {
  int32_t number = 0;
  if (parse_number(file.key_text, &number, 'L') != 0 || number < 1 || number > file.capacity) {
    show_message(0, MSG_INVALID_ENTRY, "");
    file.key_text[0] = '\0';
    show_fields(kKeyScreen, 0);
    return 0;
  }
  return number;
}

}  // namespace

int16_t select_record(NumberedFile& file, bool lock, int32_t* record) {
  for (;;) {
    if (enter_key(file, false) == 45) return 45;
    int32_t number = 0;
    if (blank(file.key_text)) {
      for (;;) {
        if (++file.last_shown > file.capacity) {
          show_message(0, MSG_END_OF_FILE, "");
          file.clear_screens();
          file.last_shown = 0;
          break;
        }
        if (record_is_live(file.last_shown, file.handle) != 0) {
          number = file.last_shown;
          break;
        }
      }
      if (number == 0) continue;
    } else {
      number = typed_number(file);
      if (number == 0) continue;
      file.last_shown = number;
      int16_t live = record_is_live(number, file.handle);
      if (live == 6 || live == 0) {
        show_message(0, live == 6 ? MSG_HELD_ELSEWHERE : MSG_NOT_ON_FILE, "");
        continue;
      }
    }
    if (lock) {
      int16_t result = lock_record(number, file.handle);
      if (result != 0) {
        show_message(0, result, "");
        continue;
      }
    }
    int16_t result = record_op(PART_DATA, &number, file.handle, 'g');
    if (result != 0) {
      // The lock is of no use without the record; keeping it would block other stations.
      if (lock) unlock_record(number, file.handle);
      // Other failures were reported by the read itself; a held record is reported here.
      if (result == 6) show_message(0, result, "");
      continue;
    }
    *record = number;
    show_record_number(file, number);
    file.display_record();
    return 0;
  }
}

int16_t enter_new_number(NumberedFile& file, int32_t* record, int16_t in_use_message) {
  for (;;) {
    if (enter_key(file, true) == 45) return 45;
    int32_t number = typed_number(file);
    if (number == 0) continue;
    int16_t result = lock_record(number, file.handle);
    if (result != 0) {
      show_message(0, result, "");
      continue;
    }
    int16_t live = record_is_live(number, file.handle);
    if (live != 0) {
      unlock_record(number, file.handle);
      show_message(0, live == 14 ? in_use_message : live, "");
      continue;
    }
    *record = number;
    show_record_number(file, number);
    return 0;
  }
}

int16_t write_numbered_record(NumberedFile& file, int32_t record, bool added) {
  int16_t result = record_op(PART_DATA, &record, file.handle, 'P');
  if (result != 0 || !added) return result;
  // A numbered record is written at its own number, not through the add operation; the
  // header's counts follow it so that they keep agreeing with the slots.
  RecordHeader header{};
  if ((result = lock_header(file.handle)) != 0) return result;
  if ((result = read_header(&header, file.handle)) != 0) {
    unlock_record(0, file.handle);
    return result;
  }
  ++header.in_use;
  if (record > header.last_used) header.last_used = record;
  return write_header(&header, file.handle);
}

void delete_records(NumberedFile& file) {
  int16_t result = check_authorization(app.application_code, app.company_number, AUTH_DELETE);
  if (result != 0) {
    if (result != BACK_UP) show_message(0, result, "");
    return;
  }
  for (;;) {
    int32_t record = 0;
    if (select_record(file, true, &record) == 45) return;
    // A failed delete was reported by the record operation.
    if (confirmed()) record_op(PART_DATA, &record, file.handle, 'D');
    unlock_record(record, file.handle);
    file.clear_screens();
  }
}

void view_records(NumberedFile& file) {
  for (;;) {
    int32_t record = 0;
    if (select_record(file, false, &record) == 45) return;
  }
}
