// The message file source (data/messages.msg) and UTMESSAG.DAT.
//
// UTMESSAG.DAT: 68-byte records; record n is message n, continuation lines follow the
// highest message number.
//   offset size
//      0    1   kind letter ('F' fatal)
//      1    1   style: 'W' message window, ' ' message line
//      2    1   line count
//      3   61   text, zero-terminated
//     64    4   record of the next line, 0 for none (big-endian)
#pragma once
#include <string>
#include <vector>

#include "tools/source_text.h"

struct MessageDef {
  int number = 0;
  char kind = 'E';
  bool window = false;
  std::vector<std::string> lines;
};

constexpr int kMessageTextLength = 60;
extern const char* const kUndefinedMessageText;

bool parse_messages(const std::vector<SourceLine>& lines, std::vector<MessageDef>& out,
                    Diagnostics& diag);
// Records 1.. of the file: message n at n, undefined numbers with the fallback text, then
// the continuation lines.
std::vector<std::string> message_records(const std::vector<MessageDef>& messages);
// Reads the records back into messages (continuations followed); undefined numbers skipped.
std::vector<MessageDef> messages_from_records(const std::vector<std::string>& records);
// The messages in source notation (dump).
std::string message_source_text(const std::vector<MessageDef>& messages);
