// Message files for tests of the message line and window: UTMESSAG.DAT built from a few
// records (the layout is in records/message.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace video_messages {

struct MessageRecord {
  int32_t number;
  char kind;
  char style;
  uint8_t lines;
  std::string text;      // up to 61 bytes; 61 leaves no terminator
  int32_t continuation;
};

// The bytes of a message file: record 0 the header with the highest record `last_used`, then
// records 1 to `records_written` (the ones given filled in, the others zero), so a
// `records_written` below `last_used` gives a file shorter than its header says.
std::string message_file(int32_t last_used, const std::vector<MessageRecord>& records,
                         int32_t records_written);

}  // namespace video_messages
