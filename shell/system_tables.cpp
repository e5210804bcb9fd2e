// The system tables: the station record of UTCONFIG.DAT and the application table, both in
// the AUSER directory and shared by every station.
//
// Invariants:
//  (1) station_record changes only as a whole record read from UTCONFIG.DAT (its texts
//      forced to end within their fields) or by the program shell's own fields.
//  (2) The application table changes only under an exclusive open; a new record is written
//      before the header that counts it.
//  (3) No slot outside this station's 3 bytes of an application record is written, except
//      in a new record, which carries the company in every slot.
#include "shell/system_tables.h"

#include <cstring>
#include "core/app_state.h"
#include "core/console_print.h"
#include "core/format.h"
#include "core/process.h"
#include "core/show_message.h"
#include "core/station.h"
#include "core/text_value.h"
#include "platform/system.h"
#include "records/file_service.h"
#include "records/record_file.h"
#include "records/region_lock.h"
#include "records/system_table.h"
#include "screen/message_display.h"
#include "screen/screen_print.h"
#include "screen/video.h"

namespace {

// Reads this station's settings into station_record and keeps the company that each station last
// chose for an application. load_station_record does its work once while station_loaded stays set,
// and hands over to utility program 2 when the station is not defined. station_company looks up
// this station's slot in an application record, and set_station_company writes it, adding a record
// when the application has none. Both tables are numbered from record 1, and their files are
// closed again before these functions return.
constexpr const char* kConfigFile = "UTCONFIG.DAT";
constexpr const char* kApplicationFile = "UTAPPLTB.DAT";
constexpr int kLockedPollMicros = 50'000;


// The texts of a station record and their field widths.
constexpr struct { int offset, width; } kStationTexts[] = {
    {ST_NAME, 25}, {ST_CLEAR, 25}, {ST_ATTR, 25}, {ST_ATTR + 25, 25}, {ST_ATTR + 50, 25},
    {ST_ATTR + 75, 25}, {ST_ATTR + 100, 25}, {ST_ATTR + 125, 25}, {ST_ATTR + 150, 25},
    {ST_AUX_ON, 25}, {ST_AUX_OFF, 25}, {ST_LIST_CLEAR, 25}, {ST_CURSOR_LEAD, 25},
    {ST_CURSOR_MID, 25}, {ST_CURSOR_TRAIL, 25}, {ST_WORKING_DATE, 9}, {ST_LAST_DATE, 9},
    {ST_COMPANY, 3},
};

// Puts a zero in the last byte of each text field and key sequence. A field filled to its full
// width in the file would otherwise run on into the next one when used as a string.
void terminate_station_texts(uint8_t* record) {
  for (const auto& text : kStationTexts) record[text.offset + text.width - 1] = 0;
  for (int key = 0; key < 16; ++key) record[ST_KEYS + key * kSequenceLength + kSequenceLength - 1] = 0;
}

// Works on a terminated, trimmed copy because the record has not been through
// terminate_station_texts yet. A name of blanks only, or "UNDEFINED" followed by blanks, counts as
// not defined.
bool station_defined(const uint8_t* record) {
  char name[26];
  std::memcpy(name, record + ST_NAME, 25);
  name[25] = 0;
  size_t length = std::strlen(name);
  while (length > 0 && name[length - 1] == ' ') name[--length] = 0;
  return length > 0 && std::strcmp(name, "UNDEFINED") != 0;
}

// This station's slot in an application record, or -1 for a station without one.
int station_slot() {
  // Slots lie side by side, 3 bytes for each station: station 4 has its slot 12 bytes after
  // APP_SLOTS. Callers must test for -1 before using the offset.
  int16_t station = station_number();
  if (station < 0 || station >= kStations) return -1;
  return APP_SLOTS + APP_SLOT_LENGTH * station;
}

bool same_application(const uint8_t* record, const char* application) {
  char code[APP_CODE_LENGTH + 1];
  std::memcpy(code, record + APP_CODE, APP_CODE_LENGTH);
  code[APP_CODE_LENGTH] = 0;
  return std::strcmp(code, application) == 0;
}

// An empty text counts as blank too.
bool blank_text(const char* text) {
  for (; *text; ++text) {
    if (*text != ' ') return false;
  }
  return true;
}

void report_station_company(int16_t result, const char* name) {
  if (message_hold) return;
  // Code 25 means that no company is recorded yet. It is reported in OMNI and in numbered
  // programs, but passed over in program 00 of other applications.
  if (result == 25) {
    if (std::strcmp(app.application_code, "OMNI") == 0 || app.program_number != 0) {
      show_message(91, result, name);
    }
    return;
  }
  show_message(91, result, name);
}

// Waits while another station holds UTCONFIG.DAT; gives the open's result otherwise.
int16_t open_config_shared(char* name, int16_t* handle) {
  bool notice_shown = false;
  for (;;) {
    int16_t result = fs_open(name, 0, handle);
    if (result != FS_DENIED) return result;
    if (!notice_shown) {
      console_print("\n\aThe %s file is locked. Another station may be", name);
      console_print("\nusing Utility Program 2, Specify Station. Processing");
      console_print("\nwill continue as soon as the file is unlocked.");
      console_print("\n         Press 'Q' to Quit\n");
      notice_shown = true;
    }
    // The wait polls twenty times a second. A waiting key is taken out even when it is not Q, so
    // that it does not stay in front of a later Q.
    platform::sleep_micros(kLockedPollMicros);
    if (key_get(-1) != 0) {
      int16_t key = key_get(0);
      if (key == 'Q' || key == 'q') fatal_exit(0);
    }
  }
}

}  // namespace

// Station 0 has record 1; a negative station number gives -1, which load_station_record treats as
// not defined.
int32_t station_record_number() {
  int16_t station = station_number();
  return station < 0 ? -1 : station + 1;
}

int16_t load_station_record() {
  if (station_loaded) return 0;
  char name[kFileNameLength];
  directory_file_name(name, sizeof name, "AUSER", kConfigFile);
  int16_t handle = -1;
  int16_t result = open_config_shared(name, &handle);
  if (result == FS_NOT_FOUND) run_utility_program_2(0);
  if (result != 0) {
    show_message(50, result, name);
    return result;
  }
  uint8_t record[kStationRecordLength];
  int32_t number = station_record_number();
  // A negative number skips the read and leaves `record` unfilled, so the test below must look at
  // `number` before station_defined.
  result = number < 0 ? 0 : fs_read(record, number, kStationRecordLength, handle);
  if (result != 0 || number < 0 || !station_defined(record)) {
    fs_close(handle);
    run_utility_program_2(result);
  }
  terminate_station_texts(record);
  // The shared record is replaced only after the checks have passed, and before the screen driver
  // is selected. station_loaded is set last, so a call that failed earlier reads the file again
  // next time.
  std::memcpy(station_record, record, kStationRecordLength);
  select_screen_driver();
  station_loaded = true;
  return fs_close(handle);
}

// Leaves utility program 2 as the pending request and ends the current program, so that the
// station can be defined. A result of 0 means there is no file error to show first.
void run_utility_program_2(int16_t result) {
  if (result != 0) {
    char name[kFileNameLength];
    directory_file_name(name, sizeof name, "AUSER", kConfigFile);
    show_message(50, result, name);
  }
  bool product_shell = std::strncmp(kShellRequest, "QOMNI", 5) == 0;
  // The fixed 02 is the program number and the version follows it: version 2 gives UTIL0202.OVR
  // for the product shell.
  format_string(pending_request, product_shell ? "UTIL02%02d.OVR" : "QLTU02%02d.OVR",
                kVersionNumber);
  end_program();
}

// Gives 0 with the two-character company and its terminator in `company`, which must hold a whole
// slot. On any other result `company` is left as it was.
int16_t station_company(const char* application, char* company) {
  char name[kFileNameLength];
  directory_file_name(name, sizeof name, "AUSER", kApplicationFile);
  int16_t handle = -1;
  int16_t result = fs_open(name, 0, &handle);
  if (result != 0) {
    // A missing table and a table without the application both end as 25, so callers have one code
    // for "no company recorded".
    if (result == FS_NOT_FOUND) result = 25;
    report_station_company(result, name);
    return result;
  }
  RecordHeader header{};
  result = read_table_header(handle, &header);
  int slot = station_slot();
  uint8_t record[kApplicationRecordLength];
  bool found = false;
  // A station without a slot skips the search and also ends with 25. The first record with the
  // application's code decides.
  for (int32_t number = 1; result == 0 && slot >= 0 && number <= header.last_used; ++number) {
    result = fs_read(record, number, kApplicationRecordLength, handle);
    if (result == 0 && same_application(record, application)) {
      std::memcpy(company, record + slot, APP_SLOT_LENGTH);
      company[APP_SLOT_LENGTH - 1] = 0;
      found = true;
      break;
    }
  }
  fs_close(handle);
  if (result == 0 && !found) result = 25;
  if (result != 0) report_station_company(result, name);
  return result;
}

int16_t set_station_company(const char* application, const char* company) {
  // The record in memory takes the company first, whatever the update of the table then gives.
  std::memcpy(station_record + ST_COMPANY, company, 2);
  station_record[ST_COMPANY + 2] = 0;
  char name[kFileNameLength];
  directory_file_name(name, sizeof name, "AUSER", kApplicationFile);
  int16_t handle = -1;
  int16_t result;
  // A denied open means that another station has the table, so this pauses and tries again until
  // the open gives another result. A missing table is created on the spot.
  for (;;) {
    result = fs_open(name, 1, &handle);
    if (result == FS_DENIED) {
      retry_pause();
      continue;
    }
    if (result == FS_NOT_FOUND) result = create_table(name, &handle);
    break;
  }
  if (result != 0) {
    show_message(92, result, name);
    return result;
  }
  int slot = station_slot();
  // A blank application stands for all of them: the loop then goes through the whole table and
  // adds no record.
  bool every = blank_text(application);
  RecordHeader header{};
  result = read_table_header(handle, &header);
  // A negative count is treated as an empty table, so that a new record gets number 1.
  if (header.last_used < 0) header.last_used = 0;
  uint8_t record[kApplicationRecordLength];
  bool found = false;
  for (int32_t number = 1; result == 0 && number <= header.last_used && !found; ++number) {
    result = fs_read(record, number, kApplicationRecordLength, handle);
    if (result != 0) break;
    if (every) {
      if (slot >= 0) {
        // The whole record is written back, but only this station's bytes differ from what was
        // read; the exclusive open keeps other stations from changing theirs in between.
        std::memcpy(record + slot, company, 2);
        record[slot + 2] = 0;
        result = fs_write(record, number, kApplicationRecordLength, handle);
      }
    } else if (same_application(record, application)) {
      found = true;
      if (slot >= 0) {
        std::memcpy(record + slot, company, 2);
        record[slot + 2] = 0;
        result = fs_write(record, number, kApplicationRecordLength, handle);
      }
    }
  }
  if (result == 0 && !every && !found) {
    std::memset(record, 0, sizeof record);
    copy_text(reinterpret_cast<char*>(record + APP_CODE), APP_CODE_LENGTH, application);
    // Filling all slots gives the other stations a company for this application until they choose
    // their own.
    for (int station = 0; station < kStations; ++station) {
      uint8_t* place = record + APP_SLOTS + APP_SLOT_LENGTH * station;
      std::memcpy(place, company, 2);
      place[2] = 0;
    }
    // With 7 records in use the new one becomes 8, and the header then counts 8 with 9 as the next
    // free. If the record cannot be written the header stays at 7, and a later call uses number 8
    // again.
    int32_t number = header.last_used + 1;
    result = fs_write(record, number, kApplicationRecordLength, handle);
    if (result == 0) {
      header.in_use = header.capacity = header.last_used = number;
      header.next_free = number + 1;
      result = write_table_header(handle, header);
    }
  }
  fs_close(handle);
  if (result != 0) show_message(92, result, name);
  return result;
}

// Result -2 is the full table, which has its own text on row 23 and waits for the operator; other
// results go through message 87. A message already held is not overwritten by the full-table text.
void report_path_error(int16_t result) {
  if (result == -2) {
    if (message_hold) return;
    screen_clear_line(23);
    screen_print_at(23, 0, ATTR_PROMPT, "Path Table Full\a");
    wait_for_return();
    hold_message_line();
    return;
  }
  show_message(87, result, kPathTableName);
}
