// The message window (a framed pop-up of text lines that pages with the arrow keys) and the
// confirmation "ARE YOU SURE   (Y/N)".
#include "screen/message_window.h"

#include <cstdlib>
#include <cstring>

#include "core/show_message.h"
#include "screen/field_edit.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "screen/screen_print.h"
#include "screen/video.h"

// Shows an array of text lines in a window, a page at a time, and asks the yes/no question.
// message_window takes its measures once from message_window_layout, and show_page redraws the
// whole page from them at each move. The sign of count is a switch: its absolute value is the
// number of lines, and a negative one leaves out the F1 help.
MessageWindowLayout message_window_layout(int16_t count, const char (*lines)[kMessageLineLength]) {
  MessageWindowLayout layout;
  layout.lines = static_cast<int16_t>(std::abs(count));
  const int16_t n = layout.lines;
  // The last two lines, a rule and a line starting with "Message", stay in place while the body
  // pages.
  layout.footer = n >= 2 && std::strncmp(lines[n - 1], "Message", 7) == 0 ? 2 : 0;
  layout.body = static_cast<int16_t>(n - layout.footer);
  if (n <= kMessagePageLines) {
    layout.page = layout.body;
    layout.several_pages = false;
  } else {
    // The footer's two rows come out of the page, so the window never exceeds kMessagePageLines
    // text rows.
    layout.page = layout.footer != 0 ? kMessagePageLines - 2 : kMessagePageLines;
    layout.several_pages = true;
  }
  layout.rows = static_cast<int16_t>(layout.page + layout.footer);
  // Centres the text rows about row 10: four body lines and a footer give 6 rows, and 10 - 7 / 2
  // is top row 7.
  layout.top = static_cast<int16_t>(10 - (layout.rows + 1) / 2);
  return layout;
}

namespace {

// One line of the window, cut or padded with blanks to its 60 columns.
void show_line(int16_t row, int16_t flags, const char* line) {
  constexpr size_t kWidth = 60;
  uint8_t text[kWidth];
  const size_t length = strnlen(line, kWidth);
  std::memcpy(text, line, length);
  std::memset(text + length, ' ', kWidth - length);
  screen_goto(row, 1);
  screen_use_attr(flags);
  screen_write(text, kWidth);
  screen_flush();
}

void show_page(const MessageWindowLayout& layout, int16_t first, int16_t flags,
               const char (*lines)[kMessageLineLength]) {
  for (int16_t i = 0; i < layout.page; ++i) {
    const int16_t at = static_cast<int16_t>(first + i);
    // Rows past the end of the body are blanked, or a short last page would keep lines of the page
    // before.
    show_line(static_cast<int16_t>(i + 1), flags, at < layout.body ? lines[at] : " ");
  }
  for (int16_t i = 0; i < layout.footer; ++i) {
    show_line(static_cast<int16_t>(layout.page + 1 + i), flags, lines[layout.body + i]);
  }
  const auto prompt_row = static_cast<int16_t>(layout.rows + 1);
  if (layout.several_pages) screen_print_at(prompt_row, 1, flags, "Up/Dn Arrows to see more.");
  screen_print_at(prompt_row, 34, flags, "Touch any key to continue:");
}

}  // namespace

int16_t message_window(int16_t count, int16_t flags, char (*lines)[kMessageLineLength]) {
  if (count == 0 || lines == nullptr) return 0;
  const MessageWindowLayout layout = message_window_layout(count, lines);
  const bool standard_keys = count > 0;
  window_open(layout.top, 9, static_cast<int16_t>(layout.rows + 2), 61, flags);
  if (standard_keys) {
    screen_print_at(static_cast<int16_t>(layout.rows + 2), 5, flags, "F1=Standard Keys");
  }
  // Moves by whole pages only, so paging up lands exactly on 0 again.
  int16_t first = 0;
  show_page(layout, first, flags, lines);
  for (;;) {
    char key_text[2] = {};
    // The prompt's 26 characters start in column 34, so the key is awaited in column 60, right
    // behind them.
    const int16_t key = field_edit(static_cast<int16_t>(layout.rows + 1), 60, flags, 0, key_text);
    // With a single page the arrows are ordinary keys and close the window; with several they
    // never do, even at either end.
    if (key == KEY_DOWN && layout.several_pages) {
      if (first + layout.page < layout.lines) {
        first = static_cast<int16_t>(first + layout.page);
        show_page(layout, first, flags, lines);
      }
    } else if (key == KEY_UP && layout.several_pages) {
      if (first - layout.page >= 0) {
        first = static_cast<int16_t>(first - layout.page);
        show_page(layout, first, flags, lines);
      } else {
        first = 0;
      }
    } else if (key == KEY_F1 && standard_keys) {
      help_show(0, 0, 'X', 0);
    } else {
      break;
    }
  }
  window_close();
  return 0;
}

int16_t confirm() {
  for (;;) {
    char answer[2] = {};
    screen_print_at(22, 60, ATTR_PROMPT, "ARE YOU SURE   (Y/N)");
    // The question takes columns 60 to 79, and column 73 is the middle one of the three blanks
    // before "(Y/N)".
    const int16_t key = prompt_edit(22, 73, ATTR_PROMPT | EDIT_UPPER, 1, answer);
    if (key == KEY_F1) {
      help_show(0, 0, 'Y', 0);
      continue;
    }
    // Blanks the same 20 columns before the answer is judged, so no way out leaves the question
    // standing.
    screen_print_at(22, 60, ATTR_PROMPT, "%20r", ' ');
    // Backing out of the question (Up, Tab or "-") goes back as N does.
    if (key == EDIT_BACK_UP || answer[0] == 'N') return 0;
    if (answer[0] == 'Y') return 1;
    // Any other answer, an empty one included, gets this message and the question again; only Y
    // gives 1.
    show_message(44, 62, "");
  }
}
