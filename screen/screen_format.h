// Screen formats: every screen of a program (texts, lines, fields, rules, repetitions,
// look-ups) comes from "%s%4sSCFM.DAT" (AFILES, application), loaded into memory at the
// program's start, painted, bound to program variables and shown by screen number.
//
// File: 36-byte records, record 0 the record-file header (offset 12: N, the item count).
// Records 1..N: items in key order {program, 0, screen, ...}; each program's items are
// contiguous and start with its program header (key {p, 0, 0}: bytes 8-9 records of the
// program, 10-11 program-variable field items). Records N + 1 on: start index, record
// N + 1 + p/8 holding at bytes 4k the record of program 8(p/8) + k's header.
// On disk: 0 program, 1 reserved, 2 screen, 3 type, 4 row, 5 column, 6-7 reserved, 8-35.
// In memory (ScreenItem): 0 screen, 1 type, 2 row, 3 column, 4-7 value pointer, 8-35.
#pragma once
#include <cstdint>

constexpr int kScreenItemLength = 36;

enum ItemType : uint8_t {
  ITEM_SCREEN = 0, ITEM_TEXT = 1, ITEM_LINE = 2, ITEM_FIELD = 3, ITEM_RULE = 4,
  ITEM_REPEAT = 5, ITEM_LOOKUP = 6,
};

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

// Layout control block of kind 'S' (screens) or 'R' (print layouts).
struct LayoutControl {
  int16_t handle;         // -1 once the layout is in memory
  int32_t count;          // item records N
  ScreenItem* items;      // ended by an item with screen 255
  void* variable_entries;
  uint8_t* value_slots;
  uint8_t device;
};
LayoutControl& screen_layout();
void reset_screen_layout();

int16_t load_screen_formats();
int16_t bind_value(char kind, int16_t screen, int16_t number, void* pointer);
void* value_pointer(char kind, int16_t screen, int16_t number);
ScreenItem* find_item(int16_t screen, int16_t type);
// The first field item of the screen and the shift of the occurrence.
ScreenItem* first_field(int16_t screen, int16_t occurrence, int16_t* shift_row,
                        int16_t* shift_col);
void paint_screen(int16_t screen);
void show_fields(int16_t screen, int16_t occurrence);
// row and col -1: only format the value into scratch_text.
int16_t show_field(ScreenItem* item, int16_t row, int16_t col);
void clear_fields(int16_t screen, int16_t occurrence);
void clear_screen_area(int16_t screen);
int16_t set_field_limits(int16_t screen, int16_t number, const char* low, const char* high);
void set_decimal_places(const uint8_t* table);
