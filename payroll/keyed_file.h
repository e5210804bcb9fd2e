// Keyed files of the maintenance programs (workers' compensation and union codes, work
// orders and cost centers, employees): records found through a key index by a code, the
// blank-padded text field that begins the key; browsed in key order; added under the
// header locks that keep two stations from adding one code twice.
//
// The three searches of a code in the index (index_search; an empty index is "not found"):
//   by prefix  the typed text with its typed length as the prefix (88 finds 8810)
//   exact      the code blank-padded to the field's width, the width as the prefix
//   next       the key after the whole key (code and record number) the previous search
//              left, so that a browse moves on from the very entry it stands on
//
// Invariants:
//  (1) An add holds the header lock of its serialising file from before the search made
//      under the locks until the add operation has returned: of two stations adding one
//      code, the second finds it there and writes nothing. (The add operation gives back
//      the data file's own header lock before the key is entered; it does not serialise.)
//  (2) A header lock is waited for only while another station holds it (result 6); any
//      other result ends the add with nothing written.
//  (3) The previous key belongs to one action: every flow below starts with none, and a
//      browse that reaches the end of the codes empties it, so the next starts at the first.
#pragma once
#include <cstdint>
#include <vector>

#include "payroll/maintenance_frame.h"

// How the codes of a keyed file are typed and shown. A null entry takes the code as typed.
struct KeyForm {
  // The code a typed (non-blank) text stands for, into `code` (width + 1 bytes). Gives 0,
  // with *whole true when the whole code is to be found and false for a prefix of the typed
  // length, or the message that refuses the text (62). `adding`: the key of a new record.
  int16_t (*code_of)(const char* text, bool adding, char* code, bool* whole);
  // True for a key found that is one of the codes maintained; a search or browse that lands
  // on another counts as finding nothing. Null: every key.
  bool (*belongs)(const uint8_t* key);
  // The code (width characters) as the key field shows it.
  void (*shown)(const char* code, char* key_text);
  // What a browse's search key begins with (the codes maintained sort behind it), or null.
  const char* browse_prefix;
};

struct KeyedFile {
  int16_t handle;            // the data file, record area 2
  int16_t index;             // its key index, whose key begins with the code
  int16_t serial;            // the file whose header lock serialises adds (the data file's
                             // own header does not: invariant (1))
  int16_t key_field;         // the code's dictionary field
  int16_t key_width;         // its width
  int16_t key_screen;        // the screen whose field 1 enters the code
  char* key_text;            // that field's variable, at least key_width + 1 bytes
  const KeyForm* form;       // null: codes typed and shown as they are
  void (*clear_screens)();   // blanks every screen of the program's record
  void (*display_record)();  // shows the record read into area 2 (the key field is shown)
  int16_t key_buffer;        // bytes of a key buffer: the index's node size
  std::vector<uint8_t> previous;   // the key the last search of the action left; empty: none
  bool browsed = false;            // the record selected last was reached by browsing
  bool keep_shown_key = false;     // the next key entry keeps the code shown at RTN
  // What hangs under a record (the lines of a work order), null where a program has none:
  // after a Change's write, with the record still locked (the line editor); after an Add's
  // write, with the new record locked; after View has shown a record; and before Delete
  // deletes one (0 lets the delete go on; any other result, shown by the program, keeps the
  // record).
  void (*changed)(int32_t record) = nullptr;
  void (*added)(int32_t record) = nullptr;
  void (*viewed)(int32_t record) = nullptr;
  int16_t (*deleting)(int32_t record) = nullptr;
  // Before Delete asks its question: 0, or the message (shown by the flow) of a record that
  // may not be deleted, which is released and kept.
  int16_t (*undeletable)(int32_t record) = nullptr;
  // A second key the same records are found by, through an index of its own whose key is
  // that one field (the employees' names beside their numbers), or null. Selection starts
  // at this key; the skip command (";" and RTN) goes over to the other key and back, and
  // backing out of the second key returns to the first. A record selected shows both codes
  // and is where a browse by either key goes on from.
  KeyedFile* other_key = nullptr;
};
// A keyed file of open handles: the code's width from the dictionary, the key buffers as
// long as the index's nodes (no key is longer), with the program's key text and screen
// routines; the key screen and the form are the program's to set.
KeyedFile keyed_file(int16_t handle, int16_t index, int16_t serial, int16_t key_field,
                     char* key_text, void (*clear_screens)(), void (*display_record)());

// Searches; each gives the record number (> 0) with the key found in `key`, -33 when there
// is none (the searched text left in `key`), or the negated failure of the search. `key`
// holds file.key_buffer bytes; find_next starts from the key in it.
int32_t find_by_prefix(const KeyedFile& file, const char* text, uint8_t* key);
int32_t find_exact(const KeyedFile& file, const char* code, uint8_t* key);
int32_t find_next(const KeyedFile& file, uint8_t* key);

// Adds the record of area 2, whose code field holds the new code, under the header locks of
// the serialising file and the data file (invariants (1), (2)). Gives 0 with *record the
// new slot; 100 when the code is on file by now; or the failure of a lock, the search or the
// add. Every result but 0 is shown; nothing is written unless 0.
int16_t add_keyed_record(KeyedFile& file, int32_t* record);
// The same for a caller that holds the serialising file's header lock already, and keeps it
// (an import adding many codes under it): the data file's header lock, the search made under
// it and the add.
int16_t add_keyed_record_serialised(KeyedFile& file, int32_t* record);

// Selection (Change, Delete, View): the key field shows the previous code; a blank entry
// browses to the next code (message 5 at the end), a typed one is found by its prefix (or
// whole, as the form says; message 33 when there is none), a code picked in the look-up
// list (F6) is the very record picked; then the record is locked when `lock`, read
// without waiting and shown. With a second key the operator may select by either
// (other_key). Gives 45 when the operator backs out of the (first) key field, else 0 with
// *record the record read into area 2. A text that gives no record leaves the record's
// screens blank.
int16_t select_keyed(KeyedFile& file, bool lock, int32_t* record);
// The key of a new record (Add): blank or refused text gives 62, a code on file 100; the
// code accepted is stored in the code field of the cleared area 2. Gives 45 or 0.
int16_t enter_new_code(KeyedFile& file);
// Add (adding) or Change over the program's steps: Add holds no lock until the write, which
// is add_keyed_record (a failure returns to the action bar), then locks the new record for
// file.added; Change writes ('P'), runs file.changed when the write succeeded, and releases
// the record's lock. Gives when the operator backs out of the key.
void edit_keyed(KeyedFile& file, const EditPath& path, bool adding);
// The delete flow (the bar asked the authorization): select with lock, delete when
// file.undeletable lets it and the operator confirms ('D' removes the key too;
// file.deleting first), release the lock, until the operator backs out.
// With sure off a record reached by browsing is only shown, its code in the key field: RTN
// on that code deletes it, a blank entry browses on; a typed code deletes at once.
void delete_keyed(KeyedFile& file);
// The view flow: select without lock and display (then file.viewed), until the operator
// backs out.
void view_keyed(KeyedFile& file);
// The action bar of a program that keeps one keyed file with one Add/Change path: Add,
// Change, Delete and View as above and the sure switch. Quit in `quit_mode` 0 requests the
// module menu; in mode 1 the bar gives back to the program's outer bar. A refused Delete
// authorization shows `delete_refusal`, or the authorization's result when it is 0.
void run_keyed_maintenance(KeyedFile& file, const EditPath& path, int16_t quit_mode,
                           int16_t delete_refusal = 0);
