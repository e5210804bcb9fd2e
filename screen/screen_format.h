// Screen formats: every screen of a program (texts, lines, fields, rules, repetitions,
// look-ups) comes from "%s%4sSCFM.DAT" (AFILES, application), loaded into memory at the
// program's start, painted, bound to program variables and shown by screen number.
//
// File: a record file of 36-byte records (integers big-endian; first six bytes 255 = free).
//   record 0       the record-file header; offset 12 (4 bytes): N, the number of items
//   records 1..N   items in key order {program, 0, screen}; each program's items are
//                  contiguous and start with its program header (key {p, 0, 0})
//   records N+1..  start index: record N + 1 + p/8 holds at offset 4k (4 bytes) the record
//                  number of the program header of program 8(p/8) + k (0 = none)
// Item record on disk:
//   offset size
//      0    1   program number
//      1    1   reserved (0 in a program header)
//      2    1   screen number
//      3    1   item type
//      4    1   row (0..23)
//      5    1   column (0..79)
//      6    2   reserved
//      8   28   the item's own bytes, below (kept unchanged in memory)
// Program header (screen 0, type 0): offset 8 (2) records of the program, header included;
// offset 10 (2) program-variable field items of the program.
#pragma once
#include <cstdint>

constexpr int kScreenItemLength = 36;
constexpr uint8_t kEndScreen = 255;   // screen number of the table's end marker

// Bytes 0..7 of an item record on disk.
constexpr int kItemProgram = 0;
constexpr int kItemReserved = 1;
constexpr int kItemScreen = 2;
constexpr int kItemType = 3;
constexpr int kItemRow = 4;
constexpr int kItemCol = 5;
constexpr int kItemOwnBytes = 8;       // where the item's own bytes start
// The start index: programs per record, and the 4-byte record number of each.
constexpr int kStartsPerRecord = 8;
constexpr int kStartLength = 4;

enum ItemType : uint8_t {
  ITEM_SCREEN = 0, ITEM_TEXT = 1, ITEM_LINE = 2, ITEM_FIELD = 3, ITEM_RULE = 4,
  ITEM_REPEAT = 5, ITEM_LOOKUP = 6,
};

// Bytes 8..35 of the items, by type.
// Screen header: last row and column of the screen's rectangle (row and column its start).
constexpr int kScreenLastRow = 13;
constexpr int kScreenLastCol = 14;
// Program header (on disk): records of the program and program-variable field items.
constexpr int kProgramRecords = 8;
constexpr int kProgramVariables = 10;
// Text: 'H'/'h' at 8 = ATTR_PROMPT, else ATTR_NORMAL; the text at 10, at most 25
// characters ('|' stands for box_vertical, '~' for box_horizontal).
constexpr int kItemAttr = 8;
constexpr int kTextStart = 10;
constexpr int kTextLength = 25;
// Line (attribute at 8 as for text): a horizontal line when the last row is not below the
// row. Step (signed byte): >= 0 the string at 12 on every row, < 0 numbers from the start
// number written as decimal digits at 12, in the width at 34 (signed), every -step rows.
constexpr int kLineStep = 9;
constexpr int kLineLastRow = 10;
constexpr int kLineLastCol = 11;
constexpr int kLineString = 12;
constexpr int kLineStringLength = 22;
constexpr int kLineNumberWidth = 34;
// Field.
constexpr int kFieldNumber = 8;        // 2, big-endian: variable or dictionary field number
constexpr int kFieldApplication = 10;  // 5: dictionary field's application code and a zero
constexpr int kFieldFile = 15;         // dictionary field's file number
constexpr int kFieldPart = 16;         // 1 header record, 2 data record
constexpr int kFieldSource = 17;       // 'V' program variable, 'D' dictionary field
constexpr int kFieldWidth = 18;
constexpr int kFieldType = 19;         // C T D F I L J Y
constexpr int kFieldDecimals = 20;     // bit 7: no sign column
constexpr int kFieldRounding = 21;     // N U other
constexpr int kFieldStyle = 22;        // H L l other (print layouts: edit code)
constexpr int kFieldEntry = 23;        // I M V: entered; other: display only
constexpr int kFieldDisplay = 24;      // D shown, Z shown blank when zero, other: not shown
constexpr int kFieldJustify = 25;      // L R
constexpr int kFieldHasRule = 26;      // 'Y'
constexpr int kFieldRepeats = 28;      // 4 bytes, nonzero in a screen's first field: repeats
constexpr int kFieldDecimalClass = 32; // 1..5: decimals from set_decimal_places' table
// Rule (same screen, row and column as its field).
constexpr int kRuleLow = 8;            // 12: low limit text
constexpr int kRuleApplication = 8;    // look-up rules: application code (8..12)
constexpr int kRuleFile = 13;          // look-up rules: file number
constexpr int kRuleListCount = 8;      // list rules: number of values
constexpr int kRuleListValues = 9;     // list rules: values separated by '|'
constexpr int kRuleHigh = 20;          // 12: high limit text
constexpr int kRuleLimitLength = 12;
constexpr int kRuleVariable = 32;      // 2, big-endian
constexpr int kRuleKind = 34;          // 1 2 D V exists in file; 3 S list; F 4 settable range
// Repetition (at the row and column of the screen's first field).
constexpr int kRepeatCount = 8;        // additional occurrences
constexpr int kRepeatPairs = 9;        // 12 (row, column) pairs; more in the following items
constexpr int kPairsPerItem = 12;
// Look-up (same screen, row and column as its field): the list the look-up key opens.
constexpr int kLookupKey = 8;          // 2: key number, 0 = by record number
constexpr int kLookupDescription = 10; // 2: describing field (data record part)
constexpr int kLookupApplication = 12; // 5: application code, blank = the field's
constexpr int kLookupDataFile = 17;
constexpr int kLookupIndexFile = 18;
constexpr int kLookupJustify = 19;     // 'R': keys right-justified in the field's width;
                                       // 'Z': keys are numbers right-justified with '0'
                                       // (a pick gives the number without those zeros)
// A key range of the list, for a file that holds two kinds of keys (the unions behind the
// workers' compensation codes): the prefix, ended by a 0 or the 8th byte, and its role.
constexpr int kLookupPrefix = 20;      // 8
constexpr int kLookupPrefixLength = 8;
constexpr int kLookupPrefixRole = 28;  // 'O': only keys that begin with the prefix, shown
                                       // and picked without it; 'X': those keys left out

// In memory: the first eight bytes rearranged, bytes 8..35 as on disk.
struct ScreenItem {
  uint8_t screen;
  uint8_t type;
  uint8_t row;
  uint8_t col;
  void* value;          // program variable of a field item (the 4-byte pointer of the design)
  uint8_t data[28];     // bytes 8..35 of the item
  // Byte b (8..35) of the item.
  uint8_t& at(int b) { return data[b - 8]; }
  const uint8_t& at(int b) const { return data[b - 8]; }
};

// Layout control blocks: kind 'S' holds the running program's screens, kind 'R' the print
// layout of a report (the report engine loads and frees it). Both are unusable (items and
// value entries null) until loaded; program_start resets both.
struct LayoutValueEntry;
struct LayoutControl {
  int16_t handle;         // S: -1 once in memory. R: the print layout file kept open (disk
                          // mode), -1 when the layout is in memory or no file is open
  int16_t output_handle;  // R: the report's output file, 255 chosen but not open, -1 none
  int32_t count;          // S: item records N. R: records of the print layout file
  ScreenItem* items;      // ended by an item with screen 255; null when unusable
  LayoutValueEntry* variable_entries;   // R in disk mode: the bindable values; else null
  uint8_t* value_slots;
  int32_t value_slot_bytes;   // the slots' size in bytes
  uint8_t device;
};
LayoutControl& screen_layout();
LayoutControl& report_layout();
// Each field's own value slot holds 8 bytes; a text stored there is cut to 7 characters.
constexpr int kValueSlotBytes = 8;
// True when `pointer` is a field's own value slot (the variable was never bound).
bool is_own_value_slot(const void* pointer);
// Make the block unusable (at program start and end, when the pool is discarded, and in
// tests). The 'R' block is reset to its all-0xFF state: handles -1, device 0xFF.
void reset_screen_layout();
void reset_report_layout();

// Value entry of a print layout kept on disk (kind 'R' in disk mode): one for each band and
// program field number, pointing to the value that band prints for that number. The table
// ends with an entry whose marker is 0xFF.
struct LayoutValueEntry {
  uint8_t marker;       // 'V'
  uint8_t band;
  uint8_t field;        // field numbers above 255 count as 255
  uint8_t width;
  uint8_t decimals;
  uint8_t option;       // 'S' for a text value, else the field's format option
  void* value;          // the default value slot, or the bound variable
};
constexpr uint8_t kValueEntryEnd = 0xFF;
// The field number a print layout's value entries and value slots know a field by.
constexpr uint8_t layout_field_key(uint16_t number) {
  return number > 255 ? 255 : static_cast<uint8_t>(number);
}

// Loads the running program's items. Gives 0; or the failure code after showing it: the
// open (context 63, text "%4sSCFM.DAT"), the header read (72), 44 when no program header
// is found (shown by the keyed search, context 63), the item read (63), 47 when a position
// lies off the 80 x 24 screen (context 63, text "%4sSCFM.DAT"): an item's row or column, a
// screen's or a line's last row or column, a field's last column, a repetition pair, or a
// field moved there by its screen's repetition. Out of memory is fatal (context 63). Items
// of another program, free records and records past N are never taken into the table;
// more variable items than the header counts still get slots.
constexpr int16_t kScreenFormatDamaged = 47;
int16_t load_screen_formats();
// Kind 'S' binds the program variable `number` of the screen to `pointer`; kind 'R' binds
// every program field `number` of band `screen` of the print layout (so that fields sharing
// a number print one value). Gives 0, 42 (the screen or band has no field, or no layout is
// loaded; context 79) or 46 (no field has the number, context 79), with nothing changed on
// failure; for a print layout kept on disk 1 (no message) when no value entry matches.
int16_t bind_value(char kind, int16_t screen, int16_t number, void* pointer);
// The bound pointer, or null after the same messages as bind_value.
void* value_pointer(char kind, int16_t screen, int16_t number);
// The first item of the screen with the type, or null.
ScreenItem* find_item(int16_t screen, int16_t type);
// The first field item of the screen (null after message 42, context 59) and the row and
// column shift of the occurrence: occurrences 0 and 1 (and below) draw at the base, k >= 2
// at pair (k - 1) mod (additional + 1) of the repetition items; pair 0, a screen that does
// not repeat, a missing repetition item or a pair beyond the items give no shift.
ScreenItem* first_field(int16_t screen, int16_t occurrence, int16_t* shift_row,
                        int16_t* shift_col);
// Draws the screen's texts and lines (no screen header: message 44, context 39).
void paint_screen(int16_t screen);
// Shows every shown field of the screen at the occurrence; a failure is shown with
// context 37.
void show_fields(int16_t screen, int16_t occurrence);
// Formats the field's value into scratch_text and, at row and column >= 0, shows it cut to
// the width and the line. Row and column >= 0 skip a field that is not shown (display byte
// other than D, Z). Gives 0; 12 when a dictionary field's file is not open (shown, context
// 38); or the failed field_get's result (not shown).
int16_t show_field(ScreenItem* item, int16_t row, int16_t col);
// Room for any field's value read from a record: a text of up to 255 characters and its
// zero, or a number.
union FieldBuffer {
  double real;
  int32_t long_value;
  char text[258];
};
// The value a field item shows: its program variable, or its dictionary field read from the
// open file into `buffer`. Gives 0 with the value's address in *value; 12 when the field's
// file is not open, or field_get's result (nothing is shown).
int16_t field_item_value(const ScreenItem* item, FieldBuffer* buffer, const void** value);
// Width-many blanks in ATTR_PROMPT at every field of the screen at the occurrence.
void clear_fields(int16_t screen, int16_t occurrence);
// Blanks the screen's rectangle in ATTR_NORMAL.
void clear_screen_area(int16_t screen);
// Stores new limits (at most 12 characters each) into the settable-range rule ('F', '4')
// of the screen whose variable number is `number`. Gives 0, or 46 shown with context 94.
int16_t set_field_limits(int16_t screen, int16_t number, const char* low, const char* high);
// For every field whose decimal-places class n is 1..5, the decimals (bits 0..6 of byte 20;
// bit 7, the sign column, stays) become table[n - 1] (five entries). The table is kept for
// the print layouts, whose fields take their class's decimals as they are printed.
void set_decimal_places(const uint8_t* table);
// A field's decimals byte with its class's decimals from the table set_decimal_places was
// given last (0 for every class before): `decimals` itself for a class outside 1..5.
uint8_t class_decimals(uint8_t decimals, uint8_t decimal_class);

// The display attribute of a field item (ATTR_PROMPT for style H or h, else ATTR_NORMAL).
int16_t field_attr(const ScreenItem* item);
// The next item of the same screen after `item`, or null.
ScreenItem* next_screen_item(ScreenItem* item);
