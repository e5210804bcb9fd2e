// Loading the running program's screen items, the item table's searches, binding of program
// variables, the occurrence shift of repeated fields, and the settable limits and decimals.
//
// Invariants:
//  (1) While the control block is usable, its item table ends with an item of screen 255 and
//      holds only items of the running program, in file order.
//  (2) Every program-variable field item points to storage of at least 8 bytes: its own value
//      slot, or the variable bound to it.
//  (3) A failed load leaves the control block unusable (items null).
#include "screen/screen_format.h"

#include <cstring>

#include "core/app_state.h"
#include "core/format.h"
#include "core/show_message.h"
#include "platform/system.h"
#include "records/byte_order.h"
#include "records/file_service.h"
#include "records/pool.h"
#include "records/record_file.h"

namespace {

constexpr int16_t kContextLoad = 63;
constexpr int16_t kContextHeader = 72;
constexpr int16_t kContextBind = 79;
constexpr int16_t kContextFirstField = 59;
constexpr int16_t kContextLimits = 94;
constexpr int16_t kNoField = 42;
constexpr int16_t kNoProgram = 44;
constexpr int16_t kNoVariable = 46;
constexpr int16_t kDamaged = kScreenFormatDamaged;
constexpr int kScreenRows = 24;
constexpr int kScreenColumns = 80;
constexpr int kSlotBytes = kValueSlotBytes;
constexpr int kDecimalClasses = 5;
constexpr int kReadChunk = 256;       // item records read per file-service call

LayoutControl layout;
// The decimals of classes 1..5 as the program set them (set_decimal_places).
uint8_t class_table[kDecimalClasses] = {};
LayoutControl report_block{-1, -1, -1, nullptr, nullptr, nullptr, 0, 0xFF};

bool program_header_of(const uint8_t* record, uint8_t program) {
  return !is_free_mark(record, kScreenItemLength) && record[kItemProgram] == program &&
         record[kItemReserved] == 0 && record[kItemScreen] == 0;
}

// The record of the program's header: from the start index when it names a record that is
// the program's header, else by the keyed search. Gives the record (left in `record`), or
// the negated failure code.
int32_t locate_program(int32_t n, uint8_t program, uint8_t* record, int16_t handle) {
  // A count so high that the start index would lie past the last record number has none.
  const int64_t index_record = int64_t{n} + 1 + program / kStartsPerRecord;
  if (index_record <= INT32_MAX &&
      fs_read(record, static_cast<int32_t>(index_record), kScreenItemLength, handle) == 0 &&
      !is_free_mark(record, kScreenItemLength)) {
    int32_t start = get_be32(record + kStartLength * (program % kStartsPerRecord));
    if (start >= 1 && start <= n && fs_read(record, start, kScreenItemLength, handle) == 0 &&
        program_header_of(record, program))
      return start;
  }
  // Items of screen 0 share the header's key; the header is the first of them.
  const uint8_t key[3] = {program, 0, 0};
  int32_t found = search_sorted_first(1, n, key, 3, record, kScreenItemLength, 0, handle,
                                kContextLoad, kNoProgram);
  return found == 0 ? -kNoProgram : found;
}

// Items hold pointers and slots hold doubles: both start at their alignment in their blocks.
constexpr uint32_t kAlignment = alignof(ScreenItem);

void* aligned_pool_block(int32_t bytes, void** block) {
  void* area = pool_alloc_aligned(static_cast<uint32_t>(bytes), kAlignment, block);
  if (area == nullptr) out_of_memory(kContextLoad, bytes > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(bytes));
  return area;
}

void fill_end_marker(ScreenItem* item) {
  std::memset(item, 0xFF, sizeof *item);
  item->value = nullptr;
}

// Reads `records` item records from `start` into the table, keeping the program's own live
// records. Gives 0 or the read's failure code; *taken receives the items kept.
int16_t read_items(int32_t start, int32_t records, uint8_t program, int16_t handle,
                   ScreenItem* table, int32_t* taken) {
  static uint8_t chunk[kReadChunk * kScreenItemLength];
  *taken = 0;
  int16_t result = fs_seek(handle, start * kScreenItemLength);
  bool own = true;
  for (int32_t done = 0; result == 0 && done < records && own;) {
    int32_t count = records - done < kReadChunk ? records - done : kReadChunk;
    result = fs_read(chunk, -1, static_cast<int16_t>(count * kScreenItemLength), handle);
    for (int32_t i = 0; result == 0 && i < count && own; ++i) {
      const uint8_t* r = chunk + i * kScreenItemLength;
      if (is_free_mark(r, kScreenItemLength)) continue;
      own = r[kItemProgram] == program;
      if (!own) break;
      ScreenItem& item = table[(*taken)++];
      item.screen = r[kItemScreen];
      item.type = r[kItemType];
      item.row = r[kItemRow];
      item.col = r[kItemCol];
      item.value = nullptr;
      std::memcpy(item.data, r + kItemOwnBytes, sizeof item.data);
    }
    done += count;
  }
  return result;
}

bool variable_field(const ScreenItem& item) {
  return item.type == ITEM_FIELD && item.at(kFieldSource) == 'V';
}

// The repetition item of a screen's first field, when the screen's fields repeat.
ScreenItem* repetition_of(ScreenItem* field) {
  if (get_be32(&field->at(kFieldRepeats)) == 0) return nullptr;
  for (ScreenItem* item = field; item != nullptr; item = next_screen_item(item))
    if (item->type == ITEM_REPEAT && item->row == field->row && item->col == field->col)
      return item;
  return nullptr;
}

// The (row, column) of pair k (1 and up): item (k - 1) / 12 after the first repetition item,
// position (k - 1) % 12. Null when the repetition items end before it.
const uint8_t* repeat_pair(ScreenItem* repeat, int k) {
  for (int skip = (k - 1) / kPairsPerItem; skip > 0; --skip) {
    repeat = next_screen_item(repeat);
    if (repeat == nullptr || repeat->type != ITEM_REPEAT) return nullptr;
  }
  return &repeat->at(kRepeatPairs + 2 * ((k - 1) % kPairsPerItem));
}

bool on_screen(int row, int col) {
  return row >= 0 && row < kScreenRows && col >= 0 && col < kScreenColumns;
}

// A field item's place, moved by a shift, and its width lie within one row of the screen.
bool field_on_screen(const ScreenItem& field, int shift_row, int shift_col) {
  const int col = field.col + shift_col;
  return on_screen(field.row + shift_row, col) && col + field.at(kFieldWidth) <= kScreenColumns;
}

// Every position an item gives lies on the 80 x 24 screen: its own, a screen rectangle's
// and a line's far corner, the pairs of a repetition, and every field of a screen in each
// occurrence its repetition names. The drawing and entry routines rely on it.
bool positions_on_screen(ScreenItem* table) {
  for (ScreenItem* item = table; item->screen != kEndScreen; ++item) {
    bool inside = on_screen(item->row, item->col);
    switch (item->type) {
      case ITEM_SCREEN:   // the program header (screen 0) holds counts instead
        inside = inside && (item->screen == 0 ||
                            on_screen(item->at(kScreenLastRow), item->at(kScreenLastCol)));
        break;
      case ITEM_LINE:
        inside = inside && on_screen(item->at(kLineLastRow), item->at(kLineLastCol));
        break;
      case ITEM_FIELD:
        inside = inside && field_on_screen(*item, 0, 0);
        break;
      case ITEM_REPEAT:
        for (int pair = 0; pair < kPairsPerItem && inside; ++pair)
          inside = on_screen(item->at(kRepeatPairs + 2 * pair), item->at(kRepeatPairs + 2 * pair + 1));
        break;
      default:
        break;
    }
    if (!inside) return false;
  }
  // The occurrences: each run of one screen's items from its first field on.
  for (ScreenItem* start = table; start->screen != kEndScreen; ++start) {
    if (start != table && start[-1].screen == start->screen) continue;
    ScreenItem* field = start;
    while (field != nullptr && field->type != ITEM_FIELD) field = next_screen_item(field);
    ScreenItem* repeat = field != nullptr ? repetition_of(field) : nullptr;
    for (int k = 1; repeat != nullptr && k <= repeat->at(kRepeatCount); ++k) {
      const uint8_t* pair = repeat_pair(repeat, k);
      if (pair == nullptr) break;
      for (ScreenItem* other = field; other != nullptr; other = next_screen_item(other))
        if (other->type == ITEM_FIELD && !field_on_screen(*other, pair[0] - field->row, pair[1] - field->col))
          return false;
    }
  }
  return true;
}

ScreenItem* first_of_screen(int16_t screen) {
  if (layout.items == nullptr) return nullptr;
  for (ScreenItem* item = layout.items; item->screen != kEndScreen; ++item)
    if (item->screen == screen) return item;
  return nullptr;
}

// The program-variable field item of the screen with the number, after the messages of a
// failed search. Gives 0 and the item, or the message number.
int16_t find_variable(int16_t screen, int16_t number, ScreenItem** found) {
  *found = nullptr;
  ScreenItem* item = find_item(screen, ITEM_FIELD);
  if (item == nullptr) return show_message(kContextBind, kNoField, "");
  for (; item != nullptr; item = next_screen_item(item)) {
    if (variable_field(*item) && get_be16(&item->at(kFieldNumber)) == static_cast<uint16_t>(number)) {
      *found = item;
      return 0;
    }
  }
  return show_message(kContextBind, kNoVariable, "");
}

// The print layout's program fields `number` of `band`: with `store` every one of them is
// bound to *pointer, else *pointer receives the first one's. In memory the band's items are
// searched, on disk its value entries. Gives 0, 42, 46 (shown) or 1 (no value entry).
int16_t report_value(int16_t band, int16_t number, void** pointer, bool store) {
  const LayoutControl& block = report_block;
  if (block.items == nullptr && block.variable_entries != nullptr) {
    for (LayoutValueEntry* e = block.variable_entries; e->marker != kValueEntryEnd; ++e) {
      if (e->band != band || e->field != layout_field_key(static_cast<uint16_t>(number))) continue;
      if (store) e->value = *pointer;
      else *pointer = e->value;
      return 0;
    }
    return 1;
  }
  ScreenItem* first = nullptr;
  if (block.items != nullptr && band >= 0 && band < kEndScreen)
    for (ScreenItem* item = block.items; item->screen != kEndScreen && first == nullptr; ++item)
      if (item->screen == band && item->type == ITEM_FIELD) first = item;
  if (first == nullptr) return show_message(kContextBind, kNoField, "");
  bool found = false;
  for (ScreenItem* item = first; item->screen == band; ++item) {
    if (!variable_field(*item) || get_be16(&item->at(kFieldNumber)) != static_cast<uint16_t>(number))
      continue;
    if (!found && !store) *pointer = item->value;
    if (store) item->value = *pointer;
    found = true;
  }
  return found ? 0 : show_message(kContextBind, kNoVariable, "");
}

}  // namespace

LayoutControl& screen_layout() { return layout; }

LayoutControl& report_layout() { return report_block; }

void reset_screen_layout() {
  layout.handle = -1;
  layout.output_handle = -1;
  layout.count = -1;
  layout.items = nullptr;
  layout.variable_entries = nullptr;
  layout.value_slots = nullptr;
  layout.device = 0xFF;
}

void reset_report_layout() {
  report_block = LayoutControl{-1, -1, -1, nullptr, nullptr, nullptr, 0, 0xFF};
}

int16_t load_screen_formats() {
  reset_screen_layout();
  char name[256];
  const char* directory = platform::env("AFILES");
  int16_t length = format_string(name, "%s%4sSCFM.DAT", directory != nullptr ? directory : "",
                                 app.application_code);
  char shown[16];
  format_string(shown, "%4sSCFM.DAT", app.application_code);
  int16_t handle = -1;
  int16_t result = length < static_cast<int16_t>(sizeof name) ? fs_open(name, 0, &handle)
                                                              : static_cast<int16_t>(FS_BAD_PATH);
  if (result != 0) {
    if (handle >= 0) fs_close(handle);
    show_message(kContextLoad, result, shown);
    return result;
  }
  fs_declare_unlocked(handle);
  uint8_t header[kRecordHeaderLength];
  result = fs_read(header, 0, kRecordHeaderLength, handle);
  if (result != 0) {
    show_message(kContextHeader, result, "");
    fs_close(handle);
    return result;
  }
  int32_t n = get_be32(header + HDR_LAST_USED);
  uint8_t record[kScreenItemLength];
  int32_t start = n >= 1 ? locate_program(n, app.program_number, record, handle) : -kNoProgram;
  if (start < 0) {
    if (start == -kNoProgram && n < 1) show_message(kContextLoad, kNoProgram, "");
    fs_close(handle);
    return static_cast<int16_t>(-start);
  }
  // The program's records end at N whatever its header claims.
  int32_t records = get_be16(record + kProgramRecords);
  if (records < 1) records = 1;
  if (records > n - start + 1) records = n - start + 1;
  void* table_block = nullptr;
  auto* table = static_cast<ScreenItem*>(
      aligned_pool_block((records + 2) * static_cast<int32_t>(sizeof(ScreenItem)), &table_block));
  int32_t taken = 0;
  result = read_items(start, records, app.program_number, handle, table, &taken);
  if (result == 0) {
    fill_end_marker(&table[taken]);
    if (!positions_on_screen(table)) result = kDamaged;
  }
  if (result != 0) {
    pool_free(table_block);
    fs_close(handle);
    show_message(kContextLoad, result, result == kDamaged ? shown : "");
    return result;
  }
  int32_t variables = 0;
  for (int32_t i = 0; i < taken; ++i) variables += variable_field(table[i]) ? 1 : 0;
  int32_t declared = get_be16(record + kProgramVariables);
  if (declared > variables) variables = declared;
  int32_t slot_bytes = variables * kSlotBytes + 16;
  void* slot_block = nullptr;
  auto* slots = static_cast<uint8_t*>(aligned_pool_block(slot_bytes, &slot_block));
  std::memset(slots, 0, static_cast<size_t>(slot_bytes));
  uint8_t* next_slot = slots;
  for (int32_t i = 0; i < taken; ++i) {
    if (!variable_field(table[i])) continue;
    table[i].value = next_slot;
    next_slot += kSlotBytes;
  }
  fs_close(handle);
  layout.handle = -1;
  layout.count = n;
  layout.items = table;
  layout.variable_entries = nullptr;
  layout.value_slots = slots;
  layout.value_slot_bytes = slot_bytes;
  layout.device = 0;
  return 0;
}

bool is_own_value_slot(const void* pointer) {
  const auto* p = static_cast<const uint8_t*>(pointer);
  return layout.value_slots != nullptr && p >= layout.value_slots &&
         p < layout.value_slots + layout.value_slot_bytes;
}

ScreenItem* next_screen_item(ScreenItem* item) {
  if (item == nullptr || item->screen == kEndScreen) return nullptr;
  ScreenItem* next = item + 1;
  return next->screen == item->screen ? next : nullptr;
}

ScreenItem* find_item(int16_t screen, int16_t type) {
  for (ScreenItem* item = first_of_screen(screen); item != nullptr; item = next_screen_item(item))
    if (item->type == type) return item;
  return nullptr;
}

int16_t bind_value(char kind, int16_t screen, int16_t number, void* pointer) {
  if (kind == 'R') return report_value(screen, number, &pointer, true);
  ScreenItem* item;
  int16_t result = find_variable(screen, number, &item);
  if (result == 0) item->value = pointer;
  return result;
}

void* value_pointer(char kind, int16_t screen, int16_t number) {
  if (kind == 'R') {
    void* found = nullptr;
    return report_value(screen, number, &found, false) == 0 ? found : nullptr;
  }
  ScreenItem* item;
  return find_variable(screen, number, &item) == 0 ? item->value : nullptr;
}

ScreenItem* first_field(int16_t screen, int16_t occurrence, int16_t* shift_row,
                        int16_t* shift_col) {
  *shift_row = 0;
  *shift_col = 0;
  ScreenItem* field = find_item(screen, ITEM_FIELD);
  if (field == nullptr) {
    show_message(kContextFirstField, kNoField, "");
    return nullptr;
  }
  ScreenItem* repeat = occurrence > 1 ? repetition_of(field) : nullptr;
  if (repeat == nullptr) return field;
  int k = (occurrence - 1) % (repeat->at(kRepeatCount) + 1);
  const uint8_t* pair = k != 0 ? repeat_pair(repeat, k) : nullptr;
  if (pair == nullptr) return field;
  *shift_row = static_cast<int16_t>(pair[0] - field->row);
  *shift_col = static_cast<int16_t>(pair[1] - field->col);
  return field;
}

int16_t set_field_limits(int16_t screen, int16_t number, const char* low, const char* high) {
  for (ScreenItem* item = first_of_screen(screen); item != nullptr; item = next_screen_item(item)) {
    uint8_t kind = item->at(kRuleKind);
    if (item->type != ITEM_RULE || (kind != 'F' && kind != '4') ||
        get_be16(&item->at(kRuleVariable)) != static_cast<uint16_t>(number))
      continue;
    std::memset(&item->at(kRuleLow), 0, kRuleLimitLength);
    std::memset(&item->at(kRuleHigh), 0, kRuleLimitLength);
    std::memcpy(&item->at(kRuleLow), low, strnlen(low, kRuleLimitLength));
    std::memcpy(&item->at(kRuleHigh), high, strnlen(high, kRuleLimitLength));
    return 0;
  }
  return show_message(kContextLimits, kNoVariable, "");
}

uint8_t class_decimals(uint8_t decimals, uint8_t decimal_class) {
  if (decimal_class < 1 || decimal_class > kDecimalClasses) return decimals;
  return static_cast<uint8_t>((decimals & 0x80) | (class_table[decimal_class - 1] & 0x7F));
}

void set_decimal_places(const uint8_t* table) {
  std::memcpy(class_table, table, kDecimalClasses);
  if (layout.items == nullptr) return;
  for (ScreenItem* item = layout.items; item->screen != kEndScreen; ++item) {
    if (item->type != ITEM_FIELD) continue;
    uint8_t& decimals = item->at(kFieldDecimals);
    decimals = class_decimals(decimals, item->at(kFieldDecimalClass));
  }
}
