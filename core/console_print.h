// Console output before (or without) the screen: start-up refusals, fatal texts, the
// launcher's and the product shell's menus. Formats with the output engine.
#pragma once
#include "core/format.h"

// Writes to the console character by character, a CR before every LF, then flushes.
void console_print_args(const char* format, const FormatArgs& args);
template <class... A>
void console_print(const char* format, const A&... a) {
  const FormatArg list[] = {FormatArg(a)..., FormatArg()};
  console_print_args(format, FormatArgs{list, sizeof...(A)});
}
