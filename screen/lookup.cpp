// The look-up list window: pages of seven records of a field's file, by key through its
// index or by record number, each with a describing field; narrowed by typing, picked with
// RTN. A list by key may hold only the keys of one prefix (shown and picked without it) or
// leave them out. Records are only read; the file's record buffer is restored when the list
// closes.
#include "screen/lookup.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/app_state.h"
#include "core/numbers.h"
#include "core/show_message.h"
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "records/pool.h"
#include "records/record_file.h"
#include "screen/abort_prompt.h"
#include "screen/field_edit.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "screen/screen_print.h"
#include "screen/video.h"

namespace {

constexpr int16_t kContextLookup = 152;
constexpr int16_t kNotOpen = 12;
constexpr int16_t kNoDescriptor = 35;
constexpr int kPageLines = 7;
// Any key an index admits, its record number included: the header gives the length.
constexpr int kKeyBuffer = kMaxKeyLength;
// Any field value: a text of up to 255 characters and its zero.
constexpr int kValueBuffer = 258;
constexpr int kTextLimit = 80;
constexpr int16_t kTop = 5;
constexpr int16_t kLastRow = 11;    // the window's last row index

struct Entry {
  uint8_t key[kKeyBuffer];
  int32_t record;
};

struct Lookup {
  ScreenItem* field;
  const ScreenItem* item;
  char application[5];
  int16_t data_handle;
  int16_t index_handle;
  bool by_key;
  bool right;
  bool zeros;      // keys are numbers, zero-filled in W
  char prefix[kLookupPrefixLength + 1];
  size_t prefix_length;
  uint8_t prefix_role;   // 'O' only the prefix's keys, 'X' all but those, 0 no prefix
  FieldDescriptor* description;
  int width;       // W
  int length;      // L
  int16_t box;     // B
  Entry page[kPageLines];
  int count;
  int highlight;   // 1..count
  char selection[kTextLimit + 1];
};

const ScreenItem* lookup_item(ScreenItem* field) {
  for (ScreenItem* item = field; item != nullptr; item = next_screen_item(item))
    if (item->type == ITEM_LOOKUP && item->row == field->row && item->col == field->col) return item;
  return nullptr;
}

// Gives 0 when the look-up is usable, else 45 after the message of mode 1.
int16_t prepare(Lookup& l, ScreenItem* field, int16_t mode) {
  std::memset(&l, 0, sizeof l);
  l.field = field;
  l.item = lookup_item(field);
  if (l.item == nullptr) return BACK_UP;
  const uint8_t* code = &l.item->at(kLookupApplication);
  if (code[0] == ' ' || code[0] == 0) code = &field->at(kFieldApplication);
  std::memcpy(l.application, code, 4);
  l.application[4] = '\0';
  auto missing = [&](uint8_t file) {
    if (mode == 1) {
      char name[32];
      format_string(name, "%s%s%02d.DAT", l.application, app.company_number, file);
      show_message(kContextLookup, kNotOpen, name);
    }
    return BACK_UP;
  };
  uint8_t data_file = l.item->at(kLookupDataFile);
  uint8_t index_file = l.item->at(kLookupIndexFile);
  l.data_handle = find_open_file(l.application, "00", data_file);
  if (l.data_handle < 0) return missing(data_file);
  l.index_handle = -1;
  if (index_file != 0) {
    l.index_handle = find_open_file(l.application, "00", index_file);
    if (l.index_handle < 0) return missing(index_file);
  }
  l.description = find_descriptor(2, static_cast<int16_t>(get_be16(&l.item->at(kLookupDescription))),
                                  l.data_handle);
  if (l.description == nullptr) return BACK_UP;
  auto key_number = static_cast<int16_t>(get_be16(&l.item->at(kLookupKey)));
  l.by_key = key_number != 0 && l.index_handle >= 0;
  if (key_number != 0 && find_descriptor(2, key_number, l.data_handle) == nullptr) {
    if (mode == 1) {
      char number[8];
      format_string(number, "%d", key_number);
      show_message(kContextLookup, kNoDescriptor, number);
    }
    return BACK_UP;
  }
  l.right = l.item->at(kLookupJustify) == 'R';
  l.zeros = l.item->at(kLookupJustify) == 'Z';
  std::memcpy(l.prefix, &l.item->at(kLookupPrefix), kLookupPrefixLength);
  l.prefix[kLookupPrefixLength] = '\0';
  l.prefix_length = std::strlen(l.prefix);
  l.prefix_role = l.prefix_length > 0 ? l.item->at(kLookupPrefixRole) : 0;
  if (l.prefix_role != 'O' && l.prefix_role != 'X') l.prefix_role = 0;
  l.width = field->at(kFieldWidth) > kTextLimit ? kTextLimit : field->at(kFieldWidth);
  l.length = l.description->length > kTextLimit ? kTextLimit : l.description->length;
  int b = 33;
  if (l.width + l.length + 4 > b) b = l.width + l.length + 4;
  if (l.width + 9 > b) b = l.width + 9;
  l.box = static_cast<int16_t>(b > 79 ? 79 : b);
  return 0;
}

// Where the key's own text begins: behind the prefix of a list of only its keys.
size_t shown_from(const Lookup& l) { return l.prefix_role == 'O' ? l.prefix_length : 0; }

// The start key of a text: the prefix of a list of only its keys, then the text
// (right-justified in W for 'R', with '0' for 'Z'), zeros after it.
void key_of_text(const Lookup& l, const char* text, uint8_t* key) {
  std::memset(key, 0, kKeyBuffer);
  const size_t from = shown_from(l);
  std::memcpy(key, l.prefix, from);
  if (l.zeros)
    while (*text == ' ') ++text;
  size_t n = strnlen(text, static_cast<size_t>(l.width));
  if (l.zeros) n = std::min(n, std::strspn(text, "0123456789"));
  if (l.right || l.zeros) {
    std::memset(key + from, l.zeros ? '0' : ' ', static_cast<size_t>(l.width));
    std::memcpy(key + from + (l.width - static_cast<int>(n)), text, n);
  } else {
    std::memcpy(key + from, text, n);
  }
}

// True for a key the list holds: of the prefix for 'O', of any other for 'X'.
bool listed(const Lookup& l, const uint8_t* key) {
  if (l.prefix_role == 0) return true;
  const bool of_prefix = std::memcmp(key, l.prefix, l.prefix_length) == 0;
  return l.prefix_role == 'O' ? of_prefix : !of_prefix;
}

// A slot the list shows: in use, also while another station holds it (its describing field
// cannot be read then and stays blank; picking it, the program says it is held), unless it
// is a free slot held for an add under way.
bool in_use(int16_t live, int32_t record, int16_t handle) {
  return live == REC_SLOT_IN_USE || (live == FS_LOCKED && !slot_is_free(record, handle));
}

// One step from `from`: the next (direction 1) or previous (-1) entry in use. Gives 1 with
// the entry, 0 at the end of the list, or -1 after a failure shown.
int step(const Lookup& l, const Entry& from, int direction, Entry* to) {
  if (l.by_key) {
    std::memcpy(to->key, from.key, kKeyBuffer);
    for (;;) {
      // The whole key is the starting point: the next or previous key after it.
      int32_t record =
          index_search(to->key, kKeyBuffer, static_cast<int16_t>(direction), l.index_handle);
      if (record <= 0) return 0;
      // A prefix's keys stand together: leaving them ends a list of only those.
      if (l.prefix_role == 'O' && !listed(l, to->key)) return 0;
      if (listed(l, to->key) && in_use(record_is_live(record, l.data_handle), record, l.data_handle)) {
        to->record = record;
        return 1;
      }
    }
  }
  RecordHeader header;
  if (read_header(&header, l.data_handle) != 0) return -1;
  for (int32_t r = from.record + direction; r >= 1 && r <= header.last_used; r += direction) {
    int16_t live = record_is_live(r, l.data_handle);
    if (in_use(live, r, l.data_handle)) {
      to->record = r;
      return 1;
    }
    if (live != 0 && live != FS_LOCKED) {
      show_message(kContextLookup, live, "");
      return -1;
    }
  }
  return 0;
}

// Fills the page forward from `start` (included when `inclusive`), or backward before it.
// Gives the number of entries, or -1 after a failure shown.
int collect(const Lookup& l, const Entry& start, bool inclusive, int direction, Entry* out) {
  Entry at = start;
  int n = 0;
  if (inclusive) {
    if (l.by_key || start.record >= 1) out[n++] = start;
  }
  while (n < kPageLines) {
    Entry next;
    int got = step(l, at, direction, &next);
    if (got < 0) return -1;
    if (got == 0) break;
    out[n++] = next;
    at = next;
  }
  if (direction < 0)
    for (int i = 0; i < n / 2; ++i) std::swap(out[i], out[n - 1 - i]);
  return n;
}

void describe(const Lookup& l, int32_t record, char* text) {
  text[0] = '\0';
  int32_t r = record;
  if (record_op(2, &r, l.data_handle, 'g') != 0) return;
  char value[kValueBuffer] = {};
  field_get(2, static_cast<int16_t>(l.description->field), value, l.data_handle);
  if (l.description->type == 'T')
    format_string(text, kNumberTextLength, "%-*.*s", l.length, l.length, value);
  else
    format_field_value(FieldValue{static_cast<char>(l.description->type), value, false}, text,
                       static_cast<int16_t>(l.length), 2, 'N', 'D', 0);
}

void show_page(Lookup& l) {
  char description[kNumberTextLength];
  for (int line = 1; line <= kPageLines; ++line) {
    screen_print_at(static_cast<int16_t>(line), 1, ATTR_WINDOW, "%*r", l.box - 1, ' ');
    if (line > l.count) continue;
    const Entry& e = l.page[line - 1];
    if (l.by_key)
      screen_print_at(static_cast<int16_t>(line), 2, ATTR_WINDOW, "%-*.*s", l.width, l.width,
                      e.key + shown_from(l));
    else
      screen_print_at(static_cast<int16_t>(line), 2, ATTR_WINDOW, "%-*ld", l.width, e.record);
    describe(l, e.record, description);
    screen_print_at(static_cast<int16_t>(line), static_cast<int16_t>(l.box - l.length), ATTR_WINDOW,
                    "%.*s", l.length, description);
  }
}

void mark(const Lookup& l, int16_t flags) {
  if (l.highlight >= 1 && l.highlight <= l.count)
    window_repaint(static_cast<int16_t>(l.highlight), 1, static_cast<int16_t>(l.highlight),
                   static_cast<int16_t>(l.box - 1), flags);
}

// A new page when it has entries; gives false (page kept) otherwise or after a failure.
bool replace_page(Lookup& l, const Entry* page, int count, int highlight) {
  if (count <= 0) return false;
  mark(l, ATTR_WINDOW);
  std::memcpy(l.page, page, sizeof(Entry) * static_cast<size_t>(count));
  l.count = count;
  l.highlight = highlight;
  show_page(l);
  mark(l, ATTR_CALC);
  return true;
}

bool is_blank(const char* text) {
  for (const char* p = text; *p != '\0'; ++p)
    if (*p != ' ') return false;
  return true;
}

// The first page from a text: by key the first key not below it, by record number the
// record of that number (or the next in use); from the beginning for a blank text.
int fill_from(Lookup& l, const char* text, Entry* page) {
  Entry start{};
  const bool blank = is_blank(text);
  if (l.by_key) {
    if (blank) {
      std::memset(start.key, 0, kKeyBuffer);
      std::memcpy(start.key, l.prefix, shown_from(l));
    } else {
      key_of_text(l, text, start.key);
    }
  } else {
    int32_t from = 0;
    if (!blank) parse_number(text, &from, 'L');
    start.record = from > 0 ? from - 1 : 0;
  }
  Entry first;
  int got = step(l, start, 1, &first);
  if (got <= 0) return got;
  return collect(l, first, true, 1, page);
}

// The last page before a text that no entry is at or after: the entries before it, or 0
// for a blank text (the list is empty). Gives -1 after a failure shown.
int fill_before(Lookup& l, const char* text, Entry* page) {
  if (is_blank(text)) return 0;
  Entry end{};
  if (l.by_key) {
    key_of_text(l, text, end.key);
  } else {
    RecordHeader header;
    if (read_header(&header, l.data_handle) != 0) return -1;
    end.record = header.last_used + 1;
  }
  return collect(l, end, false, -1, page);
}

// The entry picked last and the text it gave its field.
struct Pick {
  int32_t record;
  char text[kTextLimit + 1];
};
Pick last_pick;

// The text without blanks at its ends, as [begin, begin + length).
const char* trimmed(const char* text, size_t* length) {
  while (*text == ' ') ++text;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  *length = n;
  return text;
}

void pick(const Lookup& l, char* text) {
  const Entry& e = l.page[l.highlight - 1];
  char picked[kTextLimit + 1];
  if (l.by_key && l.zeros) {
    // The number without its leading zeros ("007" is 7).
    int32_t number = 0;
    char digits[kTextLimit + 1];
    format_string(digits, "%.*s", l.width, e.key + shown_from(l));
    parse_number(digits, &number, 'L');
    format_string(picked, "%ld", number);
  } else if (l.by_key) {
    format_string(picked, "%.*s", l.width, e.key + shown_from(l));
  } else
    format_string(picked, "%ld", e.record);
  if (l.right)
    format_string(text, kTextLimit + 1, "%*s", l.width, picked);
  else
    format_string(text, kTextLimit + 1, "%s", picked);
  last_pick.record = e.record;
  format_string(last_pick.text, "%s", text);
}

int16_t run(Lookup& l, char* text) {
  forget_lookup_pick();
  int16_t b = l.box;
  if (window_open(kTop, static_cast<int16_t>(40 - b / 2), kLastRow, b, ATTR_WINDOW) != 0)
    return BACK_UP;
  screen_print_at(8, 1, ATTR_WINDOW, "%*r", b - 1, box_char(1));
  screen_print_at(9, 2, ATTR_WINDOW, "Up/Dn");
  screen_print_at(9, static_cast<int16_t>(b / 2 - 7), ATTR_WINDOW, "<RTN>=Select");
  screen_print_at(9, static_cast<int16_t>(b - 11), ATTR_WINDOW, "<ESC>=Quit");
  screen_print_at(10, 2, ATTR_WINDOW, "Select:");
  Entry page[kPageLines];
  int count = fill_from(l, text, page);
  int highlight = 1;
  // A text behind the last entry (a range's "zzzzzz") shows the last page, on its last line.
  if (count == 0) {
    count = fill_before(l, text, page);
    highlight = count;
  }
  if (count < 0) {
    window_close();
    return BACK_UP;
  }
  if (count == 0) {
    screen_print_at(4, static_cast<int16_t>(b / 2 - 9), ATTR_ERROR, "No Data To Display");
    char none[1] = "";
    field_edit(10, 9, ATTR_WINDOW, 0, none);
    window_close();
    return BACK_UP;
  }
  replace_page(l, page, count, highlight);
  for (;;) {
    auto length = static_cast<int16_t>(std::strlen(l.selection));
    screen_print_at(10, 9, ATTR_WINDOW, "%-*s", l.width, l.selection);
    char none[1] = "";
    int16_t key = field_edit(10, static_cast<int16_t>(9 + length), ATTR_WINDOW, 0, none);
    if (key == KEY_DOWN) {
      if (l.highlight >= l.count) {
        count = collect(l, l.page[l.count - 1], false, 1, page);
        if (count < 0) break;
        replace_page(l, page, count, 1);
      } else {
        mark(l, ATTR_WINDOW);
        ++l.highlight;
        mark(l, ATTR_CALC);
      }
    } else if (key == KEY_UP) {
      if (l.highlight <= 1) {
        count = collect(l, l.page[0], false, -1, page);
        if (count < 0) break;
        replace_page(l, page, count, count);
      } else {
        mark(l, ATTR_WINDOW);
        --l.highlight;
        mark(l, ATTR_CALC);
      }
    } else if (key == KEY_LEFT || key == KEY_RIGHT) {
      mark(l, ATTR_CALC);
    } else if (key == KEY_RETURN || key == 10) {
      pick(l, text);
      window_close();
      return 0;
    } else if (key == KEY_TAB || key == KEY_ESC) {
      break;
    } else if (key == KEY_F1) {
      // The field's own text for its list, else the standard one of every list.
      if (help_show(app.program_number, l.field->screen, 'L',
                    static_cast<int16_t>(get_be16(&l.field->at(kFieldNumber)))) == -1)
        help_show(0, 0, 'L', 0);
    } else if (key == KEY_ABORT) {
      abort_prompt(true);
    } else {
      const bool digits_only = !l.by_key || l.zeros;
      bool typed = key >= 32 && key <= 126 && (!digits_only || (key >= '0' && key <= '9'));
      bool erase = (key == KEY_BACKSPACE || key == KEY_DELETE) && length > 0;
      if (!typed && !erase) continue;
      if (typed && length >= l.width) continue;
      if (typed) {
        l.selection[length] = static_cast<char>(key);
        l.selection[length + 1] = '\0';
      } else {
        l.selection[length - 1] = '\0';
      }
      count = fill_from(l, l.selection, page);
      if (count < 0) break;
      replace_page(l, page, count, 1);
    }
  }
  window_close();
  return BACK_UP;
}

// The data record buffer of the file, saved while the list reads records through it.
class SavedRecordBuffer {
 public:
  explicit SavedRecordBuffer(int16_t handle) {
    OpenFile* table = open_file_table();
    if (table == nullptr || handle < 0 || handle >= kOpenFileSlots) return;
    buffer_ = table[handle].buffer;
    size_ = buffer_ != nullptr ? pool_block_size(buffer_) : 0;
    if (size_ > 0) copy_ = static_cast<uint8_t*>(pool_alloc(size_));
    if (copy_ != nullptr) std::memcpy(copy_, buffer_, size_);
  }
  ~SavedRecordBuffer() {
    if (copy_ == nullptr) return;
    std::memcpy(buffer_, copy_, size_);
    pool_free(copy_);
  }
  SavedRecordBuffer(const SavedRecordBuffer&) = delete;
  SavedRecordBuffer& operator=(const SavedRecordBuffer&) = delete;

 private:
  uint8_t* buffer_ = nullptr;
  uint8_t* copy_ = nullptr;
  uint16_t size_ = 0;
};

}  // namespace

int32_t lookup_picked_record(const char* text) {
  if (last_pick.record <= 0 || text == nullptr) return 0;
  size_t length = 0, picked_length = 0;
  const char* typed = trimmed(text, &length);
  const char* picked = trimmed(last_pick.text, &picked_length);
  if (length != picked_length || std::memcmp(typed, picked, length) != 0) return 0;
  return last_pick.record;
}

void forget_lookup_pick() { last_pick = Pick{}; }

int16_t lookup_list(ScreenItem* field, char* text, int16_t mode) {
  if (field == nullptr) return BACK_UP;
  static Lookup l;
  int16_t result = prepare(l, field, mode);
  if (result != 0 || mode == 0) return result;
  SavedRecordBuffer saved(l.data_handle);
  return run(l, text);
}
