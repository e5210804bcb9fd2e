// Numbered files: selection by number with browse, the key of a new number, the write at
// the number, and the Add/Change, Delete and View flows over them.
#include "payroll/numbered_file.h"

#include "core/format.h"
#include "core/numbers.h"
#include "core/show_message.h"
#include "payroll/action_bar.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"

namespace {

// The key field is field 1 of screen 2 in every program that keeps a numbered file.
constexpr int16_t kKeyScreen = 2;

bool blank(const char* text) {
  for (; *text; ++text)
    if (*text != ' ') return false;
  return true;
}

// Enters the key field; gives 45 on back-out, else 0 with the typed text in key_text. The
// key shown stays for selection (RTN on it browses on, unless the file keeps it); an add
// starts from an empty key.
int16_t enter_key(NumberedFile& file, bool empty_key) {
  if (empty_key) file.key_text[0] = '\0';
  clear_record_part(PART_DATA, file.handle);
  int16_t state = 0;
  const bool keep = file.keep_shown_key;
  file.keep_shown_key = false;
  if (enter_screen(keep ? kKeyScreen : -kKeyScreen, 0, &state) == 45) {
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
    file.clear_screens();
    return 0;
  }
  return number;
}

}  // namespace

NumberedFile numbered_file(int16_t handle, char* key_text, void (*clear_screens)(),
                           void (*display_record)()) {
  NumberedFile file{};
  file.handle = handle;
  file.capacity = read_capacity(handle);
  file.key_text = key_text;
  file.in_use_message = MSG_ALREADY_ON_FILE;
  file.clear_screens = clear_screens;
  file.display_record = display_record;
  return file;
}

void show_record_number(NumberedFile& file, int32_t record) {
  format_string(file.key_text, 6, "%5ld", static_cast<long>(record));
  show_fields(kKeyScreen, 0);
}

int16_t select_record(NumberedFile& file, bool lock, int32_t* record) {
  for (;;) {
    if (enter_key(file, false) == 45) return 45;
    int32_t number = 0;
    file.browsed = blank(file.key_text);
    if (file.browsed) {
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
        file.clear_screens();
        continue;
      }
    }
    if (lock) {
      int16_t result = lock_record(number, file.handle);
      if (result != 0) {
        show_message(0, result, "");
        file.clear_screens();
        continue;
      }
    }
    int16_t result = record_op(PART_DATA, &number, file.handle, 'g');
    if (result != 0) {
      // The lock is of no use without the record; keeping it would block other stations.
      if (lock) unlock_record(number, file.handle);
      // Other failures were reported by the read itself; a held record is reported here.
      if (result == 6) show_message(0, result, "");
      file.clear_screens();
      continue;
    }
    *record = number;
    file.current = number;
    show_record_number(file, number);
    file.display_record();
    return 0;
  }
}

int16_t enter_new_number(NumberedFile& file, int32_t* record) {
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
      show_message(0, live == REC_SLOT_IN_USE ? file.in_use_message : live, "");
      continue;
    }
    *record = number;
    file.current = number;
    show_record_number(file, number);
    return 0;
  }
}

int16_t write_numbered_record(NumberedFile& file, int32_t record, bool added) {
  // The caller holds the record's lock: no other station can have put the record on file.
  if (added && record_is_live(record, file.handle) == REC_SLOT_IN_USE) added = false;
  // A numbered record is added at its own number, not in the first free slot.
  if (added) return add_record_at(PART_DATA, record, file.handle);
  return record_op(PART_DATA, &record, file.handle, 'P');
}

int16_t write_numbered_part(NumberedFile& file) {
  return write_numbered_record(file, file.current, true);
}

namespace {

int16_t choose_numbered(void* file, bool adding, int32_t* record, bool* locked) {
  auto& numbered = *static_cast<NumberedFile*>(file);
  numbered.adding = adding;
  const int16_t result =
      adding ? enter_new_number(numbered, record) : select_record(numbered, true, record);
  *locked = result == 0;
  return result;
}

bool write_numbered(void* file, bool adding, int32_t record) {
  auto& numbered = *static_cast<NumberedFile*>(file);
  // A failed write was reported by the record operation.
  write_numbered_record(numbered, record, adding);
  unlock_record(record, numbered.handle);
  return true;
}

void clear_numbered(void* file) { static_cast<NumberedFile*>(file)->clear_screens(); }

}  // namespace

void edit_numbered(NumberedFile& file, const EditPath& path, bool adding) {
  const EditedFile edited = {&file, choose_numbered, write_numbered, clear_numbered,
                             file.handle};
  edit_records(edited, path, adding);
}

void delete_records(NumberedFile& file) {
  for (;;) {
    int32_t record = 0;
    if (select_record(file, true, &record) == 45) return;
    file.keep_shown_key = delete_selected(file.handle, record, file.browsed, {}, file.clear_screens);
  }
}

void view_records(NumberedFile& file) {
  for (;;) {
    int32_t record = 0;
    if (select_record(file, false, &record) == 45) return;
    if (file.view_pages != nullptr) file.view_pages();
  }
}

void run_numbered_maintenance(NumberedFile& file, const EditPath& path) {
  reset_sure_mode();
  ActionBar bar = maintenance_bar(0);
  for (;;) {
    switch (read_action_bar(bar)) {
      case ACTION_ADD: edit_numbered(file, path, true); break;
      case ACTION_CHANGE: edit_numbered(file, path, false); break;
      case ACTION_DELETE: delete_records(file); break;
      case ACTION_VIEW: view_records(file); break;
    }
  }
}
