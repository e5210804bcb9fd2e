// The line editor of the maintenance programs: the lines of one owner record (a work order
// or cost center in QPAY04, an employee in the employee program), of the kinds the program
// names (pay type lines, deduction lines), shown a page at a time in the rows of a row
// screen. The operator picks the kind on a bar, then Add, Change or Delete on a second bar
// (in view mode the lines are only looked at); a line is chosen by its row number, and a
// number beginning with R shows the next page. The chains stay in the order of the kind's
// key (payroll/line_chain.h).
//
// Invariants:
//  (1) The caller holds the owner's record lock while the editor edits; the editor takes no
//      lock of its own but those of the neighbours an unlink rewrites.
//  (2) Only Add takes a slot of the line file. A Change that keeps the line's place
//      rewrites it; one that moves it relinks the same record. A failed write leaves the
//      line and the chain as they were, and the entry goes back to the line's first step.
//  (3) After an Add or a Change the page shows the line; after a Delete it shows the line
//      that followed the removed one, or keeps its first line.
#pragma once
#include <cstdint>

#include "payroll/line_chain.h"
#include "payroll/step_engine.h"

// A kind of line: its file and chain, its screens and the program's part.
struct LineKind {
  const char* name;             // its choice on the kind bar
  int16_t file;                 // the line file, open, record area 2
  ChainFields fields;           // where the owner holds the chain
  LineOrder order;              // the key the chain is ordered by
  int16_t duplicate_message;    // a line with another's key (176; deduction lines 177)
  int16_t area;                 // the screen of the kind's texts; its rectangle is the area
  int16_t number_screen;        // enters the row number into number_text (variable 1)
  char* number_text;            // at least 3 bytes
  int16_t row_screen;           // the list: occurrence n shows row n
  // The program's part. The line is read into area 2 of the line file before each of the
  // first two.
  void (*show_row)(int16_t row);   // shows the line in its row (names read as it needs)
  void (*show_line)();          // loads the line into the program's variables and shows them
  void (*clear_line)();         // blanks the screens of one line
  void (*new_line)();           // Add: the variables of a new line
  const Step* steps;            // the entry of a line, steps numbered from 1
  int16_t step_count;
  void (*entry_key)(uint8_t* key);  // the key of the line the variables hold
  // Puts the variables into area 2: the line's own fields. The owner kind, the owner and
  // the links are the editor's; in a Change the area holds the line as read, so fields the
  // program does not edit keep their values.
  void (*store_line)();
};

struct LineEditor {
  const LineKind* kinds;
  int16_t kind_count;
  int16_t page_size;       // rows of the list: 13 (the employee program: 17)
  int16_t owner_file;      // the owner's file, open; area 2 holds the owner record
  uint8_t owner_kind;      // its file number, as the lines name it
};

// Runs the editor for owner record `owner`: the kind bar (Quit blanks every kind's area and
// the command row, and gives back), then the kind's first page and, unless `view`, its
// Add/Change/Delete bar (Delete asks the company's authorization; Quit clears the list and
// goes back to the kind bar). In view mode the kind's lines are chosen and shown until the
// operator backs out of the row number.
void run_line_editor(const LineEditor& editor, int32_t owner, bool view);

// For a step of the line's entry: the duplicate test of the line the variables hold against
// the chain of the editor that runs (the line being changed not counted). Gives 0 when no
// other line has its key; else the message shown: the kind's duplicate message, 225 or the
// failure of a read.
int16_t check_line_key();
