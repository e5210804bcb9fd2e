// The message file and the preloaded table.
//
// Invariants:
//  (1) A message always has a record: a missing, short or damaged message file gives the
//      fallback record.
//  (2) Texts from the file are used with at most 61 bytes, terminated here whatever the
//      record holds; only continuation records from 1 on are read (a negative number would
//      mean "the current position" to the services).
#include "records/message.h"

#include <cstring>

#include "core/format.h"
#include "core/show_message.h"
#include "platform/system.h"
#include "records/byte_order.h"
#include "records/file_service.h"
#include "records/record_file.h"

namespace {

constexpr int kPreloadSlots = 20;
constexpr int32_t kPreloadList[kPreloadSlots] = {62};
constexpr char kFallbackText[] = "Please refer to manual for error description.";
constexpr int kNameCapacity = 256;

struct PreloadedMessage {
  int32_t number;
  uint8_t record[kMessageRecordLength];
};
struct MessageState {
  PreloadedMessage slots[kPreloadSlots] = {};
  bool loaded = false;
};
MessageState messages;

// "%s%s" of AFILES and the message file's name; false when it does not fit.
bool message_file_name(char (&name)[kNameCapacity]) {
  const char* directory = platform::env("AFILES");
  return format_string(name, "%s%s", directory != nullptr ? directory : "", "UTMESSAG.DAT") <
         kNameCapacity;
}

void make_record(uint8_t* record, uint8_t kind, const char* text) {
  std::memset(record, 0, kMessageRecordLength);
  record[MS_KIND] = kind;
  // The record was zeroed, so the text stays terminated within its field.
  const size_t length = strnlen(text, kMessageTextWidth - 1);
  std::memcpy(record + MS_TEXT, text, length);
}

int16_t open_message_file(int16_t* handle) {
  *handle = -1;
  char name[kNameCapacity];
  if (!message_file_name(name)) return FS_BAD_PATH;
  const int16_t result = fs_open(name, 0, handle);
  if (result == FS_OK) fs_declare_unlocked(*handle);
  return result;
}

}  // namespace

MessageText::MessageText(const uint8_t* record) {
  std::memcpy(text, record + MS_TEXT, kMessageTextWidth);
  text[kMessageTextWidth] = '\0';
}

char message_kind_letter(const uint8_t* record) {
  return record[MS_KIND] >= ' ' ? static_cast<char>(record[MS_KIND]) : ' ';
}

int32_t message_continuation(const uint8_t* record) { return get_be32(record + MS_CONTINUATION); }

int message_line_count(const uint8_t* record) {
  return record[MS_LINE_COUNT] == 0 ? 1 : record[MS_LINE_COUNT];
}

bool read_message(int16_t number, uint8_t* record, int16_t* handle) {
  *handle = -1;
  if (messages.loaded) {
    for (const PreloadedMessage& slot : messages.slots) {
      if (slot.number == 0 || slot.number != number) continue;
      make_record(record, slot.record[MS_KIND], MessageText(slot.record).text);
      return true;
    }
  }
  bool found = open_message_file(handle) == FS_OK;
  if (found) {
    uint8_t header[kRecordHeaderLength];
    found = fs_read(header, 0, kRecordHeaderLength, *handle) == FS_OK && number >= 1 &&
            number <= get_be32(header + HDR_LAST_USED) &&
            fs_read(record, number, kMessageRecordLength, *handle) == FS_OK;
  }
  if (!found) make_record(record, 0, kFallbackText);
  return found;
}

bool read_continuation(int32_t next, uint8_t* record, int16_t handle) {
  return next >= 1 && handle != -1 &&
         fs_read(record, next, kMessageRecordLength, handle) == FS_OK;
}

void load_preloaded_messages() {
  if (messages.loaded) return;
  messages.loaded = true;
  int16_t handle = -1;
  const bool opened = open_message_file(&handle) == FS_OK;
  for (int i = 0; i < kPreloadSlots; ++i) {
    PreloadedMessage& slot = messages.slots[i];
    slot.number = 0;
    if (!opened || kPreloadList[i] == 0) continue;
    if (fs_read(slot.record, kPreloadList[i], kMessageRecordLength, handle) == FS_OK) {
      slot.number = kPreloadList[i];
    }
  }
  if (opened) fs_close(handle);
}

bool preloaded_messages_loaded() { return messages.loaded; }

void reset_messages_for_tests() {
  messages = MessageState{};
  message_hold = 0;
}
