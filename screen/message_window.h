// The message window (a framed, paging pop-up of text lines) and the confirmation.
#pragma once
#include <cstdint>

constexpr int kMessageLineLength = 61;

// lines: |count| lines of 61 bytes. A negative count shows no "F1=Standard Keys" and F1
// closes. Gives 0.
int16_t message_window(int16_t count, int16_t flags, char (*lines)[kMessageLineLength]);
// "ARE YOU SURE   (Y/N)": 1 for yes, 0 for no.
int16_t confirm();
