// The maintenance frame every set-up program and the employee program share: start-up, the
// action bar with the sure switch, record selection with browse, range and lock rules, the
// delete and view flows, and the messages of that discipline.
//
// Invariants:
//  (1) From selection (or key entry of an add) to the write, or to the back-out of the first
//      data step, the program holds the region lock of its record; between records it holds
//      no lock.
//  (2) While sure mode is on, every write and every delete is preceded by the confirmation.
#pragma once
#include <cstdint>

// Messages of the frame.
enum FrameMessage : int16_t {
  MSG_END_OF_FILE = 5,
  MSG_HELD_ELSEWHERE = 6,
  MSG_NOT_ON_FILE = 33,
  MSG_INVALID_ENTRY = 62,
  MSG_ALREADY_ON_FILE = 103,
};

struct ProgramIdentity {
  const char* title;
  const char* version;
  uint8_t number;
};

// Sets the identity, runs program_start, loads the screen formats and draws the header.
void start_maintenance_program(const ProgramIdentity& identity);
// Opens the employee file, reads the payroll control values (handing the decimals table to
// the screen layer), and closes it again. Without class 2 the decimals of the second class
// stay 0.
void read_control_values(bool with_class_2);
// Field 3 of the header record of an open file: its capacity (0 when unreadable).
int32_t read_capacity(int16_t handle);

// The sure switch and the action bar's fifth text.
bool sure_mode();
int16_t toggle_sure();
// Turns sure mode off, then toggles it once, so a program starts with it on.
void reset_sure_mode();

enum Action : int16_t { ACTION_ADD = 1, ACTION_CHANGE = 2, ACTION_DELETE = 3, ACTION_VIEW = 4 };
// Reads the action bar (Quit requests the module menu) and gives 1..4; the sure switch is
// handled here and the bar read again.
int16_t read_action_bar();

// A numbered file being maintained: record area 2 of `handle`, numbers 1..capacity, the
// key typed into field 1 of screen 2 (bound to `key_text`).
struct NumberedFile {
  int16_t handle;
  int32_t capacity;
  char* key_text;                  // at least 6 bytes
  int32_t last_shown;              // browse position, 0 at start
  void (*clear_screens)();         // blanks every screen of the program but screen 1
  void (*display_record)();        // shows the record read into area 2
};

// Key entry, browse and read: gives 45 when the operator backs out of the key field, else 0
// with the record read into area 2 (and locked when `lock`); *record gets its number.
int16_t select_record(NumberedFile& file, bool lock, int32_t* record);
// Key entry of a new number for Add: gives 45 on back-out, else 0 with the slot locked and
// free; out of range gives message 62, a slot in use message 103 (or `in_use_message`).
int16_t enter_new_number(NumberedFile& file, int32_t* record, int16_t in_use_message);
// Shows the record number right-aligned in the key field ("%5ld").
void show_record_number(NumberedFile& file, int32_t record);
// Writes the record of area 2 at its number ('P'); for a record just added the header's
// in_use and last_used count it, as the add operation would. Gives 0 or the failure.
int16_t write_numbered_record(NumberedFile& file, int32_t record, bool added);
// The delete flow with the authorization for function 102 asked first; gives on back-out.
void delete_records(NumberedFile& file);
// The view flow: select without lock and display, until the operator backs out.
void view_records(NumberedFile& file);
// Asks the confirmation when sure mode is on: true to go on.
bool confirmed();
