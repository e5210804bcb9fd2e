// Message source parser and UTMESSAG.DAT records.
#include "tools/message_source.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "records/byte_order.h"

namespace {
// Turns message source lines into MessageDefs and these into fixed-length records, and records
// back into messages and source text. parse_messages sorts its result by number, and
// message_records relies on that order to find the highest number and so the place where
// continuation lines begin. messages_from_records follows the same links back. Record numbers
// count from 1, while the vectors holding the records count from 0.
constexpr int kHighestMessage = 9999;

// Starts from zero bytes, so a text shorter than its field is terminated and one cut at
// kMessageTextLength still has its final zero. The count goes into one byte; next is a record
// number, with 0 for the end of the chain.
std::string message_record(char kind, char style, int count, const std::string& text, int32_t next) {
  std::string r(kMessageRecordLength, '\0');
  r[MS_KIND] = kind;
  r[MS_STYLE] = style;
  r[MS_LINE_COUNT] = static_cast<char>(count);
  std::memcpy(&r[MS_TEXT], text.data(), std::min<size_t>(text.size(), kMessageTextLength));
  put_be32(&r[MS_CONTINUATION], next);
  return r;
}
}  // namespace

const char* const kUndefinedMessageText = "Please refer to manual for error description.";

bool parse_messages(const std::vector<SourceLine>& lines, std::vector<MessageDef>& out,
                    Diagnostics& diag) {
  size_t before = diag.errors.size();
  for (const SourceLine& at : lines) {
    if (at.verbatim) {
      diag.error(at, "expected a message number or \"+\"");
      continue;
    }
    size_t text_at = 0;
    // A "+" line joins the message defined last in the source, out.back(), which is why sorting
    // waits until all lines are read.
    if (word(at, 0) == "+") {
      if (out.empty()) {
        diag.error(at, "a continuation line needs a message before it");
        continue;
      }
      text_at = 1;
    } else {
      MessageDef m;
      long number = 0;
      if (!token_int(at, 0, 1, kHighestMessage, number, "message number", diag)) continue;
      m.number = static_cast<int>(number);
      const std::string& kind = word(at, 1);
      if (kind.size() != 1 || !std::isupper(static_cast<unsigned char>(kind[0]))) {
        diag.error(at, "the kind is one capital letter (E, W, I or F)");
        continue;
      }
      m.kind = kind[0];
      text_at = 2;
      if (word(at, 2) == "window") {
        m.window = true;
        text_at = 3;
      }
      // The number picks the record in message_records, where a second definition would overwrite
      // the first.
      if (std::any_of(out.begin(), out.end(), [&](const MessageDef& o) { return o.number == m.number; })) {
        diag.error(at, "message " + std::to_string(number) + " is defined twice");
        continue;
      }
      // Added before its text is checked, so after a failed parse a message may have no lines;
      // message_records reads lines[0] and needs a successful parse.
      out.push_back(m);
    }
    if (at.tokens.size() != text_at + 1 || !at.tokens[text_at].quoted) {
      diag.error(at, "expected one quoted text");
      continue;
    }
    const std::string& text = at.tokens[text_at].text;
    if (text.size() > kMessageTextLength)
      diag.error(at, "the text has " + std::to_string(text.size()) + " characters, at most " +
                         std::to_string(kMessageTextLength) + " fit");
    size_t conversions = 0;
    // Steps over both characters of a pair: in "5%% of %s" the search resumes after "%%" and
    // counts one conversion, and "%%s" counts none.
    for (size_t p = text.find('%'); p != std::string::npos; p = text.find('%', p + 2)) {
      if (p + 1 < text.size() && text[p + 1] == 's') ++conversions;
      else if (p + 1 < text.size() && text[p + 1] == '%') continue;
      else diag.error(at, "only %s (and %%) may stand in a message text");
    }
    if (conversions > 1) diag.error(at, "a message line takes at most one %s");
    out.back().lines.push_back(text);
  }
  std::sort(out.begin(), out.end(), [](const MessageDef& a, const MessageDef& b) { return a.number < b.number; });
  return diag.errors.size() == before;
}

std::vector<std::string> message_records(const std::vector<MessageDef>& messages) {
  int highest = messages.empty() ? 0 : messages.back().number;
  std::vector<std::string> records(highest, message_record('E', ' ', 1, kUndefinedMessageText, 0));
  int32_t next = highest + 1;
  std::vector<std::string> continuations;
  for (const MessageDef& m : messages) {
    int count = static_cast<int>(m.lines.size());
    char style = m.window ? 'W' : ' ';
    // Line 1 in the message's own record, lines 2.. chained behind the messages.
    int32_t first_continuation = count > 1 ? next : 0;
    records[m.number - 1] = message_record(m.kind, style, count, m.lines[0], first_continuation);
    for (int i = 1; i < count; ++i, ++next)
      continuations.push_back(message_record(m.kind, style, count, m.lines[i], i + 1 < count ? next + 1 : 0));
  }
  records.insert(records.end(), continuations.begin(), continuations.end());
  return records;
}

std::vector<MessageDef> messages_from_records(const std::vector<std::string>& records) {
  std::vector<MessageDef> out;
  auto text_of = [](const std::string& r) {
    return std::string(r.c_str() + MS_TEXT, strnlen(r.c_str() + MS_TEXT, kMessageTextLength + 1));
  };
  // Records reached as continuations are not messages of their own.
  std::vector<bool> continuation(records.size() + 1, false);
  for (const std::string& r : records) {
    int32_t next = get_be32(&r[MS_CONTINUATION]);
    if (next > 0 && static_cast<size_t>(next) <= records.size()) continuation[next] = true;
  }
  for (size_t n = 1; n <= records.size(); ++n) {
    const std::string& r = records[n - 1];
    // A continuation has a kind and a text like any message, so only the link pointing at it tells
    // it apart. A message whose first line equals the fallback text is skipped as undefined.
    if (continuation[n] || text_of(r) == kUndefinedMessageText || r[MS_KIND] == '\0') continue;
    MessageDef m;
    m.number = static_cast<int>(n);
    m.kind = r[MS_KIND];
    m.window = r[MS_STYLE] == 'W';
    m.lines.push_back(text_of(r));
    // A count of 0 is read as one line. The count also bounds the walk, so links that run in a
    // circle end after at most 255 lines.
    int count = std::max(1, static_cast<int>(static_cast<uint8_t>(r[MS_LINE_COUNT])));
    for (int32_t next = get_be32(&r[MS_CONTINUATION]);
         next > 0 && static_cast<size_t>(next) <= records.size() &&
         static_cast<int>(m.lines.size()) < count;
         next = get_be32(&records[next - 1][MS_CONTINUATION]))
      m.lines.push_back(text_of(records[next - 1]));
    out.push_back(m);
  }
  return out;
}

std::string message_source_text(const std::vector<MessageDef>& messages) {
  std::string out;
  for (const MessageDef& m : messages) {
    std::string head = std::to_string(m.number);
    head.resize(std::max<size_t>(head.size(), 4), ' ');
    head += m.kind;
    head += m.window ? " window " : "        ";
    out += head + quote_bytes(m.lines[0]) + "\n";
    for (size_t i = 1; i < m.lines.size(); ++i)
      out += std::string(4, ' ') + "+" + std::string(8, ' ') + quote_bytes(m.lines[i]) + "\n";
  }
  return out;
}
