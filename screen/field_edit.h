// The one line editor of the system: every typed answer, and with length 0 the reader of a
// single translated key.
#pragma once
#include <cstdint>

enum FieldEditResult : int16_t {
  EDIT_ACCEPTED = 0,
  EDIT_UNCHANGED_DOWN = -45,
  EDIT_BACK_UP = 45,
  EDIT_HELP = -1,
  EDIT_LOOKUP = -6,
};
constexpr int16_t EDIT_UPPER = 64;        // flags: fold letters to upper case
constexpr int16_t EDIT_LOOKUP_COLUMN = 80; // added to the column: F6 offered

// row < 0: the same row with truncate-on-RTN; column >= 80: F6 offered; length > 0 edit
// the text, < 0 start empty with -length positions, 0 read one key and give it.
int16_t field_edit(int16_t row, int16_t col, int16_t flags, int16_t length, char* text);
// The entry of a prompt read directly (a menu's choice, the date, the company number, a
// Y/N question): as field_edit with length > 0, and a "-" typed as the whole entry backs up
// like Up (45), with the caller's text unchanged and shown again. In the fields of a screen
// a "-" stays a value.
int16_t prompt_edit(int16_t row, int16_t col, int16_t flags, int16_t length, char* text);
