// The message file source (data/messages.msg) and UTMESSAG.DAT, whose layout is in
// records/message.h: record n is message n, continuation lines follow the highest message
// number.
#pragma once
#include <string>
#include <vector>

#include "records/message.h"
#include "tools/source_text.h"

struct MessageDef {
  int number = 0;
  char kind = 'E';
  bool window = false;
  std::vector<std::string> lines;
};

// The longest text: its field less the terminator.
constexpr int kMessageTextLength = kMessageTextWidth - 1;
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
