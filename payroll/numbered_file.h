// Numbered files of the maintenance programs (pay types, deduction tables, deduction types):
// records addressed by their number 1..capacity, typed into the key field (field 1 of
// screen 2), browsed in number order with a blank key, locked from selection to the write.
#pragma once
#include <cstdint>

#include "payroll/maintenance_frame.h"

struct NumberedFile {
  int16_t handle;                  // record area 2 of the file
  int32_t capacity;
  char* key_text;                  // the key field's variable, at least 6 bytes
  int32_t last_shown;              // browse position, 0 at start
  int16_t in_use_message;          // Add of a number in use: 103 (the deduction types: 177)
  void (*clear_screens)();         // blanks every screen of the program but screen 1
  void (*display_record)();        // shows the record read into area 2
  void (*view_pages)();            // View: the pages that follow the display (null: none)
  int32_t current;                 // the number selected last, or taken by an Add
  bool adding;                     // the Add/Change flow under way is an Add
  bool browsed;                    // the record selected last was reached by browsing
  bool keep_shown_key;             // the next key entry keeps the number shown at RTN
};
// A numbered file of an open handle, its capacity read, with the program's key text and
// screen routines; a number in use refuses an Add with message 103.
NumberedFile numbered_file(int16_t handle, char* key_text, void (*clear_screens)(),
                           void (*display_record)());

// Key entry, browse and read: gives 45 when the operator backs out of the key field, else 0
// with the record read into area 2 (and locked when `lock`); *record gets its number. A
// number that gives no record (out of range, not on file, held elsewhere, unreadable)
// leaves the record's screens blank.
int16_t select_record(NumberedFile& file, bool lock, int32_t* record);
// Key entry of a new number for Add: gives 45 on back-out, else 0 with the slot locked and
// free; out of range gives message 62, a slot in use file.in_use_message.
int16_t enter_new_number(NumberedFile& file, int32_t* record);
// Shows the record number right-aligned in the key field ("%5ld").
void show_record_number(NumberedFile& file, int32_t record);
// Writes the record of area 2 at its number: a record just added as the add operation
// would (header counts, keys, all or nothing), else with 'P'. An added record that an earlier
// write of the same Add put on file is written with 'P', so that it counts once in the
// header. Gives 0 or the failure.
int16_t write_numbered_record(NumberedFile& file, int32_t record, bool added);
// A record in parts: writes the record of area 2 at file.current before the flow's own write,
// the lock kept; added when the number is not on file yet (the first part of an Add), else
// rewritten. Gives 0 or the failure (shown by the record operation).
int16_t write_numbered_part(NumberedFile& file);

// Add (adding) or Change over the program's steps (maintenance_frame.h): the key is a new
// number (locked) or a selection with lock; the write is write_numbered_record, then the
// lock is released.
void edit_numbered(NumberedFile& file, const EditPath& path, bool adding);
// The delete flow (the bar asked the authorization): select with lock, delete when
// confirmed, release the lock (a failed release is shown), until the operator backs out.
// With sure off a record reached by browsing is only shown, its number in the key field:
// RTN on that number deletes it, a blank entry browses on; a typed number deletes at once.
void delete_records(NumberedFile& file);
// The view flow: select without lock, display and the file's view pages, until the operator
// backs out.
void view_records(NumberedFile& file);
// The action bar of a program that keeps one numbered file with one Add/Change path: Add,
// Change, Delete and View as above and the sure switch, which starts on; Quit requests the
// module menu, so it never returns.
[[noreturn]] void run_numbered_maintenance(NumberedFile& file, const EditPath& path);
