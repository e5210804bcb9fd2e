// Keyed files: the searches of a code, the add under header locks, and the selection, Add,
// Change, Delete and View flows over them.
#include "payroll/keyed_file.h"

#include <algorithm>
#include <cstring>

#include "core/show_message.h"
#include "payroll/action_bar.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/index_file.h"
#include "records/record_file.h"
#include "records/region_lock.h"
#include "records/byte_order.h"
#include "screen/lookup.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"

namespace {

bool blank(const char* text) {
  for (; *text; ++text)
    if (*text != ' ') return false;
  return true;
}

size_t trimmed_length(const char* text) {
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// The index search with an empty index taken as "not found", which it is: the first code of
// a new company can be added, and browsing an empty file ends at once.
int32_t search(const KeyedFile& file, uint8_t* key, size_t prefix, int16_t mode) {
  const int32_t found = index_search(key, static_cast<int16_t>(prefix), mode, file.index);
  return found == IDX_EMPTY ? IDX_NOT_FOUND : found;
}

// The key buffer a search starts from: the text at its start, zeros behind.
void start_key(const KeyedFile& file, uint8_t* key, const char* text, size_t length) {
  const auto size = static_cast<size_t>(file.key_buffer);
  std::memset(key, 0, size);
  std::memcpy(key, text, std::min(length, size));
}

// The header lock of a file an add serialises on, waited for only while another station
// holds it.
int16_t lock_header_waiting(int16_t handle) {
  int16_t result;
  while ((result = lock_record(0, handle)) == MSG_HELD_ELSEWHERE) retry_pause();
  return result;
}

}  // namespace

KeyedFile keyed_file(int16_t handle, int16_t index, int16_t serial, int16_t key_field,
                     char* key_text, void (*clear_screens)(), void (*display_record)()) {
  KeyedFile file{};
  file.key_text = key_text;
  file.clear_screens = clear_screens;
  file.display_record = display_record;
  file.handle = handle;
  file.index = index;
  file.serial = serial;
  file.key_field = key_field;
  const FieldDescriptor* code = find_descriptor(PART_DATA, key_field, handle);
  file.key_width = code != nullptr ? code->length : 0;
  // No key is longer than its node: the search refuses an index whose header says otherwise
  // as damaged before it copies a key.
  const OpenFile* index_file = open_file(index);
  const int node = index_file != nullptr ? index_file->record_length : 0;
  file.key_buffer = static_cast<int16_t>(std::max(node, file.key_width + 1));
  return file;
}

int32_t find_by_prefix(const KeyedFile& file, const char* text, uint8_t* key) {
  const size_t length = std::min<size_t>(trimmed_length(text), file.key_width);
  start_key(file, key, text, length);
  return search(file, key, length, 0);
}

int32_t find_exact(const KeyedFile& file, const char* code, uint8_t* key) {
  const size_t width = static_cast<size_t>(file.key_width);
  const size_t length = std::min(trimmed_length(code), width);
  start_key(file, key, code, length);
  std::memset(key + length, ' ', width - length);
  return search(file, key, width, 0);
}

int32_t find_next(const KeyedFile& file, uint8_t* key) {
  return search(file, key, static_cast<size_t>(file.key_buffer), 1);
}

int16_t add_keyed_record(KeyedFile& file, int32_t* record) {
  const int16_t result = lock_header_waiting(file.serial);
  if (result != 0) return show_message(0, result, "");
  const int16_t added = add_keyed_record_serialised(file, record);
  unlock_record(0, file.serial);
  return added;
}

int16_t add_keyed_record_serialised(KeyedFile& file, int32_t* record) {
  int16_t result = lock_header_waiting(file.handle);
  if (result == 0) {
    std::vector<char> code(static_cast<size_t>(file.key_width) + 1, '\0');
    std::vector<uint8_t> key(static_cast<size_t>(file.key_buffer), 0);
    field_get(PART_DATA, file.key_field, code.data(), file.handle);
    const int32_t found = find_exact(file, code.data(), key.data());
    if (found > 0) {
      result = show_message(0, MSG_CODE_ON_FILE, "");
    } else if (found != IDX_NOT_FOUND) {
      result = show_message(0, static_cast<int16_t>(-found), "");
    } else {
      // A failed add was reported by the record operation.
      result = record_op(PART_DATA, record, file.handle, 'A');
    }
    // The add gave the data file's header back already when it came so far.
    unlock_record(0, file.handle);
  } else {
    show_message(0, result, "");
  }
  return result;
}

namespace {

const KeyForm kPlainCodes = {nullptr, nullptr, nullptr, nullptr};

const KeyForm& form_of(const KeyedFile& file) { return file.form ? *file.form : kPlainCodes; }

// The code of a typed text: the form's reading, or the text itself.
int16_t code_of(const KeyedFile& file, bool adding, char* code, bool* whole) {
  if (form_of(file).code_of != nullptr)
    return form_of(file).code_of(file.key_text, adding, code, whole);
  const size_t length = std::min<size_t>(std::strlen(file.key_text), file.key_width);
  std::memcpy(code, file.key_text, length);
  code[length] = '\0';
  *whole = adding;
  return 0;
}

bool belongs(const KeyedFile& file, const uint8_t* key) {
  return form_of(file).belongs == nullptr || form_of(file).belongs(key);
}

void show_code(KeyedFile& file, const char* code) {
  if (form_of(file).shown != nullptr) {
    form_of(file).shown(code, file.key_text);
  } else {
    const size_t length = trimmed_length(code);
    std::memcpy(file.key_text, code, length);
    file.key_text[length] = '\0';
  }
  show_fields(file.key_screen, 0);
}

// enter_code: the operator asked for the other key.
constexpr int16_t kOtherKey = 1;

// The key field, truncated where RTN is typed; gives 45 when the operator backs out. The
// skip command (state -1) gives kOtherKey for a file with a second key, else asks again.
int16_t enter_code(KeyedFile& file) {
  for (;;) {
    clear_record_part(PART_DATA, file.handle);
    forget_lookup_pick();
    int16_t state = 0;
    const bool keep = file.keep_shown_key;
    file.keep_shown_key = false;
    const auto screen = static_cast<int16_t>(keep ? file.key_screen : -file.key_screen);
    if (enter_screen(screen, 0, &state) == STEP_BACK) {
      file.clear_screens();
      return STEP_BACK;
    }
    if (state != -1) return 0;
    if (file.other_key != nullptr) return kOtherKey;
  }
}

// The index key of record `record` whose code is `code`: the code blank-padded to the
// field's width, the record number behind it (high byte first), zeros after.
void record_key(const KeyedFile& file, const char* code, int32_t record, uint8_t* key) {
  const auto width = static_cast<size_t>(file.key_width);
  const size_t length = std::min(trimmed_length(code), width);
  start_key(file, key, code, length);
  std::memset(key + length, ' ', width - length);
  if (width + 4 <= static_cast<size_t>(file.key_buffer)) put_be32(key + width, record);
}

// The record a selection found, locked when asked and read without waiting; false after
// the failure was shown.
bool take_record(KeyedFile& file, int32_t record, bool lock) {
  if (lock) {
    const int16_t result = lock_record(record, file.handle);
    if (result != 0) {
      show_message(0, result, "");
      return false;
    }
  }
  const int16_t result = record_op(PART_DATA, &record, file.handle, 'g');
  if (result == 0) return true;
  // The lock is of no use without the record; keeping it would block other stations.
  if (lock) unlock_record(record, file.handle);
  // Other failures were reported by the read itself; a held record is reported here.
  if (result == MSG_HELD_ELSEWHERE) show_message(0, result, "");
  return false;
}

void begin_action(KeyedFile& file) {
  for (KeyedFile* key : {&file, file.other_key}) {
    if (key == nullptr) continue;
    key->previous.clear();
    key->key_text[0] = '\0';
  }
}

}  // namespace

int16_t select_keyed(KeyedFile& file, bool lock, int32_t* record) {
  KeyedFile* at = &file;   // the key being entered
  for (;;) {
    std::vector<uint8_t> key(static_cast<size_t>(at->key_buffer), 0);
    std::vector<char> code(static_cast<size_t>(at->key_width) + 1, '\0');
    const int16_t entered = enter_code(*at);
    if (entered == STEP_BACK) {
      if (at == &file) return STEP_BACK;
      at = &file;
      continue;
    }
    if (entered == kOtherKey) {
      at = at == &file ? file.other_key : &file;
      continue;
    }
    const bool browsing = blank(at->key_text);
    file.browsed = browsing;
    int32_t found;
    if (const int32_t picked = lookup_picked_record(at->key_text); picked > 0) {
      // The list picks by the text the field shows; the key stands under the code of it.
      bool whole = false;
      if (code_of(*at, false, code.data(), &whole) != 0) std::strcpy(code.data(), "");
      record_key(*at, code.data(), picked, key.data());
      found = picked;
    } else if (browsing) {
      if (at->previous.empty()) at->previous.assign(key.size(), 0);
      std::copy(at->previous.begin(), at->previous.end(), key.begin());
      if (const char* floor = form_of(*at).browse_prefix)
        std::memcpy(key.data(), floor, std::strlen(floor));
      found = find_next(*at, key.data());
    } else {
      bool whole = false;
      const int16_t refused = code_of(*at, false, code.data(), &whole);
      if (refused != 0) {
        show_message(0, refused, "");
        file.clear_screens();
        continue;
      }
      found = whole ? find_exact(*at, code.data(), key.data())
                    : find_by_prefix(*at, code.data(), key.data());
    }
    // The key found, or the text searched, is where the next browse moves on from; a key
    // of another kind, or the end of the codes, sends the next browse back to the first.
    if (found > 0 || found == IDX_NOT_FOUND) at->previous = key;
    if (found > 0 && !belongs(*at, key.data())) found = IDX_NOT_FOUND;
    if (found == IDX_NOT_FOUND && (browsing || !belongs(*at, key.data()))) at->previous.clear();
    if (found < 0) {
      int16_t message = browsing ? MSG_END_OF_FILE : MSG_NOT_ON_FILE;
      if (found != IDX_NOT_FOUND) message = static_cast<int16_t>(-found);
      show_message(0, message, "");
      file.clear_screens();
      continue;
    }
    if (!take_record(file, found, lock)) {
      file.clear_screens();
      continue;
    }
    *record = found;
    for (KeyedFile* shown : {&file, file.other_key}) {
      if (shown == nullptr) continue;
      std::vector<char> shown_code(static_cast<size_t>(shown->key_width) + 1, '\0');
      field_get(PART_DATA, shown->key_field, shown_code.data(), shown->handle);
      show_code(*shown, shown_code.data());
      if (shown == at) continue;
      shown->previous.assign(static_cast<size_t>(shown->key_buffer), 0);
      record_key(*shown, shown_code.data(), found, shown->previous.data());
    }
    file.display_record();
    return 0;
  }
}

int16_t enter_new_code(KeyedFile& file) {
  std::vector<uint8_t> key(static_cast<size_t>(file.key_buffer), 0);
  std::vector<char> code(static_cast<size_t>(file.key_width) + 1, '\0');
  for (;;) {
    if (enter_code(file) == STEP_BACK) return STEP_BACK;
    bool whole = true;
    int16_t refused = MSG_INVALID_ENTRY;
    if (!blank(file.key_text)) refused = code_of(file, true, code.data(), &whole);
    if (refused == 0) {
      const int32_t found = find_exact(file, code.data(), key.data());
      if (found > 0) refused = MSG_CODE_ON_FILE;
      else if (found != IDX_NOT_FOUND) refused = static_cast<int16_t>(-found);
    }
    if (refused != 0) {
      show_message(0, refused, "");
      continue;
    }
    field_put(PART_DATA, file.key_field, code.data(), file.handle);
    return 0;
  }
}

namespace {

int16_t choose_keyed(void* file, bool adding, int32_t* record, bool* locked) {
  auto& keyed = *static_cast<KeyedFile*>(file);
  *locked = !adding;
  return adding ? enter_new_code(keyed) : select_keyed(keyed, true, record);
}

bool write_keyed(void* file, bool adding, int32_t record) {
  auto& keyed = *static_cast<KeyedFile*>(file);
  if (!adding) {
    // A failed write was reported by the record operation.
    const int16_t written = record_op(PART_DATA, &record, keyed.handle, 'P');
    if (written == 0 && keyed.changed != nullptr) keyed.changed(record);
    unlock_record(record, keyed.handle);
    return true;
  }
  const int16_t result = add_keyed_record(keyed, &record);
  if (result == 0) keyed.key_text[0] = '\0';
  if (result == 0 && keyed.added != nullptr) {
    // The add gave its slot back; the work that follows it holds the new record again.
    const int16_t locked = lock_record(record, keyed.handle);
    if (locked == 0) {
      keyed.added(record);
      unlock_record(record, keyed.handle);
    } else {
      show_message(0, locked, "");
    }
  }
  return result == 0 || result == MSG_CODE_ON_FILE;
}

void clear_keyed(void* file) { static_cast<KeyedFile*>(file)->clear_screens(); }

}  // namespace

void edit_keyed(KeyedFile& file, const EditPath& path, bool adding) {
  begin_action(file);
  const EditedFile edited = {&file, choose_keyed, write_keyed, clear_keyed, file.handle};
  edit_records(edited, path, adding);
}

void delete_keyed(KeyedFile& file) {
  begin_action(file);
  for (;;) {
    int32_t record = 0;
    if (select_keyed(file, true, &record) == STEP_BACK) return;
    file.keep_shown_key = delete_selected(file.handle, record, file.browsed,
                                          {file.undeletable, file.deleting}, file.clear_screens);
  }
}

void view_keyed(KeyedFile& file) {
  begin_action(file);
  for (;;) {
    int32_t record = 0;
    if (select_keyed(file, false, &record) == STEP_BACK) return;
    if (file.viewed != nullptr) file.viewed(record);
  }
}

void run_keyed_maintenance(KeyedFile& file, const EditPath& path, int16_t quit_mode,
                           int16_t delete_refusal) {
  ActionBar bar = maintenance_bar(quit_mode);
  bar.delete_refusal = delete_refusal;
  for (;;) {
    switch (read_action_bar(bar)) {
      case 0: return;
      case ACTION_ADD: edit_keyed(file, path, true); break;
      case ACTION_CHANGE: edit_keyed(file, path, false); break;
      case ACTION_DELETE: delete_keyed(file); break;
      case ACTION_VIEW: view_keyed(file); break;
    }
  }
}
