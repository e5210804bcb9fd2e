// The maintenance frame every set-up program and the employee program share: start-up, the
// payroll control values and capacities, and the one Add/Change flow: the key, the program's
// table of steps walked by the step engine, the confirmation and the write. The files it
// maintains are numbered (payroll/numbered_file.h) or keyed (payroll/keyed_file.h); the bars
// are in payroll/action_bar.h.
//
// Invariants:
//  (1) From selection (or key entry of an add) to the write, or to the back-out of the first
//      data step, the program holds the region lock of its record; between records it holds
//      no lock. The frame releases it itself when the first data step backs out.
//  (2) While sure mode is on, every write and every delete is preceded by the confirmation.
#pragma once
#include <cstdint>

#include "payroll/step_engine.h"

// Messages of the frame.
enum FrameMessage : int16_t {
  MSG_END_OF_FILE = 5,
  MSG_HELD_ELSEWHERE = 6,
  MSG_NOT_ON_FILE = 33,
  MSG_INVALID_ENTRY = 62,
  MSG_CODE_ON_FILE = 100,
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
// Field 3 of the header record of an open file: its capacity (0 when unreadable). The read
// waits while another station holds the header for an add.
int32_t read_capacity(int16_t handle);
// The capacity as screen 1 frames it: "%ld" followed by ")" (a buffer of 12 bytes).
void format_capacity(char* text, int32_t capacity);

// The Add/Change path of a program: the steps after the key, numbered from 2 (the first
// data step), and what the program does around them.
struct EditPath {
  const Step* steps;
  int16_t count;
  // Add, once the key is accepted: the record area's and the variables' values of a new
  // record (the area is cleared before the key; null: nothing more).
  void (*new_record)();
  // After the confirmation, before the write: the program's variables into the record area.
  void (*store)();
  // The step a "No" to the last confirmation walks again from (0: the first data step).
  int16_t refused_step = 0;
};
constexpr int16_t kFirstDataStep = 2;

// What the kind of file gives the flow (numbered_file.cpp, keyed_file.cpp).
struct EditedFile {
  void* file;
  // The key step: 45 on back-out, else 0 with *record chosen and *locked when its lock is
  // held (the record area read or prepared).
  int16_t (*choose)(void* file, bool adding, int32_t* record, bool* locked);
  // The write after the confirmation, the record's lock released: true to go on with the
  // key, false to return to the action bar (a failed add).
  bool (*write)(void* file, bool adding, int32_t record);
  void (*clear_screens)(void* file);
  int16_t handle;   // the maintained data file
};
// Runs Add (adding) or Change until the operator backs out of the key: the key, the walk of
// the steps (backing out of the first releases the lock, clears the screens and asks the
// key again), the confirmation while sure ("N" walks again from the path's refused step, the
// first data step unless it names another, with the record still locked), then the
// program's store and the write; then the next key.
// A program that writes before its last step (a record in parts) does so in a step of its
// own (confirmed(), its store, write_numbered_part) and sends a "No" where it wants with
// STEP_JUMP. Work that follows the write under the record's lock (a line editor) belongs
// in the file's write, before the lock is released.
void edit_records(const EditedFile& file, const EditPath& path, bool adding);

// What a program asks before a record of its delete flow goes; null: nothing.
struct DeleteChecks {
  // Before the question: 0, or the message (shown here) of a record that may not go.
  int16_t (*undeletable)(int32_t record) = nullptr;
  // After the question, before the delete (the lines under the record): 0 lets it go on;
  // any other result, shown by the program, keeps the record.
  int16_t (*deleting)(int32_t record) = nullptr;
};
// One pass of the delete flows of both kinds of file, over `record` of `handle`, selected
// with its lock (by browsing when `browsed`). With sure off a record reached by browsing is
// only shown, and true is given: the key field keeps its key for RTN. Otherwise the record
// is deleted ('D', which removes its keys) when the checks let it and the operator confirms,
// the screens are cleared, and false is given. The lock is released either way, a failed
// release shown with the file's name; a failed delete was shown by the record operation.
bool delete_selected(int16_t handle, int32_t record, bool browsed, const DeleteChecks& checks,
                     void (*clear_screens)());
