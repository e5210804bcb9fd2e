// The rules a record of a maintained file must satisfy, as its program applies them, for a
// record that comes whole instead of through the program's screens (qpay-admin import). The
// rules have one definition each: those of the fields entered on the program's screens are
// the screens' own (types, ranges, lists, references to other files: screen/screen_entry.h
// accept_typed), the program's other checks are the functions named here, which its steps
// call as well.
//
// The caller has opened the company's files (the maintained one, those consulted and those
// the screens' rules name), loaded the program's screen formats, read the payroll control
// values and called set_limits; a record is built in area 2 of the file
// (the key first, then new_record for a new one, then the values), then the variables and
// check are applied, then before_write. A line is built the same way in area 2 of its line
// file, by the rules of its kind, and put into its owner's chain by the chain routines.
#pragma once
#include <cstdint>

#include "payroll/ledger_check.h"
#include "payroll/line_chain.h"

struct KeyedFile;

// A field edited as a hour quantity (payroll/hours.h) in a field of `width` characters.
struct HourField {
  int16_t field;
  int16_t width;
};

// A record field the program enters through a variable of one of its screens: the
// variable's rule on that screen checks the field's value.
struct VariableField {
  int16_t field = 0;
  int16_t screen = 0;
  int16_t variable = 0;
  // The variable's text for the field's value in area 2 (at least 81 bytes); null: the
  // field's value as it stands in a CSV file.
  void (*text_of)(int16_t handle, char* text) = nullptr;
  // The program stores the variable into the field: the field takes the variable's value
  // once its rule held (its letters folded, its number rounded as the screen has it).
  bool stored = false;
};

// A kind of line the records hold in chains (payroll/line_chain.h), and its rules.
struct LineRules {
  int16_t file = 0;               // the line file
  ChainFields chain{};            // where the owner keeps the chain
  LineOrder order{};              // the key the lines stand in, no two alike
  int16_t duplicate_message = 0;  // a second line of one key
  const HourField* hours = nullptr;
  int16_t hour_count = 0;
  const VariableField* variables = nullptr;
  int16_t variable_count = 0;
  // The program's own checks of the line in area 2 of the line file: 0, or the message with
  // *field the field at fault. Null: none.
  int16_t (*check)(int16_t line_handle, int16_t* field) = nullptr;
};

struct RecordRules {
  int16_t program = 0;   // the program whose screen formats hold the field rules
  int16_t file = 0;      // the file it maintains
  // A keyed file: the file whose header lock serialises the adds of its codes
  // (payroll/keyed_file.h). 0 for a numbered file.
  int16_t serial_file = 0;
  // The files set_limits and check consult besides the maintained one (the screens' rules
  // name theirs), ended by 0; and whether check needs the ledger link's files.
  const int16_t* consults = nullptr;
  bool ledger = false;
  // The limits the program gives its screens' rules at start (from capacities); the
  // handles of the company's open files by file number. Null: none.
  void (*set_limits)(int16_t (*handle_of)(int16_t file)) = nullptr;
  // Whether the fields of `screen` are entered for the record in area 2 of `handle` (its
  // kind may pass screens by). Null: every screen.
  bool (*entered_on)(int16_t screen, int16_t handle) = nullptr;
  const HourField* hours = nullptr;
  int16_t hour_count = 0;
  const VariableField* variables = nullptr;
  int16_t variable_count = 0;
  // A file whose records hold brackets (payroll/brackets.h): the screen whose variables 1
  // and 2 take a bracket's limit and percentage. 0: none.
  int16_t bracket_screen = 0;
  // The code of a keyed file's record as the Add refuses it: 0 or the message. Null: any
  // code that is not blank.
  int16_t (*check_code)(const char* code) = nullptr;
  // A new record's values in area 2, which holds its key (what the program's Add starts
  // from). Null: none.
  void (*new_record)(int16_t handle) = nullptr;
  // The program's own checks of the record in area 2: 0, or the message with *field the
  // field at fault. A warning is given to `warn` and refuses nothing. Null: none.
  int16_t (*check)(int16_t handle, const LedgerLink& ledger, int16_t* field,
                   void (*warn)(int16_t message, int16_t field)) = nullptr;
  // What the program does to the record just before it writes it. Null: nothing.
  void (*before_write)(int16_t handle) = nullptr;
  // The kinds of line its records hold. Null: none.
  const LineRules* lines = nullptr;
  int16_t line_kinds = 0;
};

// For the rules that consult other files: the handle of file `file` of the company the caller
// opened (app's application and company), -1 when it is not open; and a keyed file of such
// handles (its index `index`, its code field `key_field`) for code_name and its like, with
// no key text or screens.
int16_t rules_handle(int16_t file);
KeyedFile rules_keyed_file(int16_t file, int16_t index, int16_t key_field);
