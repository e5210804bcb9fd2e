// The message window (a framed, paging pop-up of text lines) and the confirmation.
#pragma once
#include <cstdint>

constexpr int kMessageLineLength = 61;
// A block of up to this many lines is one page.
constexpr int16_t kMessagePageLines = 18;

// How a block of lines is laid out: a last line beginning with "Message" makes the last
// two lines a footer shown on every page; a block of more than 18 lines pages by 16 lines
// with a footer and 18 without. The window's rows: page + footer, centred on row 10.
struct MessageWindowLayout {
  int16_t lines = 0;          // |count|
  int16_t footer = 0;         // 2 or 0
  int16_t body = 0;           // lines - footer
  int16_t page = 0;           // body lines per page
  bool several_pages = false;
  int16_t rows = 0;           // page + footer
  int16_t top = 0;            // top row of the window
};
MessageWindowLayout message_window_layout(int16_t count, const char (*lines)[kMessageLineLength]);

// lines: |count| lines of 61 bytes. A negative count shows no "F1=Standard Keys" and F1
// closes. Gives 0.
int16_t message_window(int16_t count, int16_t flags, char (*lines)[kMessageLineLength]);
// "ARE YOU SURE   (Y/N)": 1 for yes, 0 for no (also when the operator backs out of it).
int16_t confirm();
