// The screen front ends of the formatting engine (core/format.h): at the cursor and at a
// position with an attribute.
#pragma once
#include <cstdint>

#include "core/format.h"

// At the cursor through screen_putc, a CR before every LF, then screen_flush.
int16_t screen_printf_args(const char* format, const FormatArgs& args);
// screen_goto(row, col), screen_use_attr(flags), print, screen_flush; gives 0.
int16_t screen_print_at_args(int16_t row, int16_t col, int16_t flags, const char* format,
                             const FormatArgs& args);

template <class... A>
int16_t screen_printf(const char* format, const A&... a) {
  const FormatArg list[] = {FormatArg(a)..., FormatArg()};
  return screen_printf_args(format, FormatArgs{list, sizeof...(A)});
}
template <class... A>
int16_t screen_print_at(int16_t row, int16_t col, int16_t flags, const char* format,
                        const A&... a) {
  const FormatArg list[] = {FormatArg(a)..., FormatArg()};
  return screen_print_at_args(row, col, flags, format, FormatArgs{list, sizeof...(A)});
}
