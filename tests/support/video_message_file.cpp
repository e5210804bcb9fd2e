// Message files for tests.
#include "tests/support/video_message_file.h"

#include <algorithm>
#include <cstring>

#include "records/byte_order.h"
#include "records/message.h"
#include "records/record_file.h"

namespace video_messages {

std::string message_file(int32_t last_used, const std::vector<MessageRecord>& records,
                         int32_t records_written) {
  // One record more than records_written makes room for the header: 3 gives four records, numbered
  // 0 to 3.
  std::string bytes(static_cast<size_t>(records_written + 1) * kMessageRecordLength, '\0');
  put_be32(&bytes[HDR_LAST_USED], last_used);
  for (const MessageRecord& r : records) {
    // A record numbered beyond the end would be written outside the buffer, so it is left out.
    if (r.number > records_written) continue;
    char* at = &bytes[static_cast<size_t>(r.number) * kMessageRecordLength];
    at[MS_KIND] = r.kind;
    at[MS_STYLE] = r.style;
    at[MS_LINE_COUNT] = static_cast<char>(r.lines);
    // Longer text is cut at the field width; after shorter text the zeros of the buffer remain.
    std::memcpy(at + MS_TEXT, r.text.data(), std::min<size_t>(r.text.size(), kMessageTextWidth));
    put_be32(at + MS_CONTINUATION, r.continuation);
  }
  return bytes;
}

}  // namespace video_messages
