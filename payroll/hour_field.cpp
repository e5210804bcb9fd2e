// The entry pattern of a hour field.
#include "payroll/hour_field.h"

#include <cstring>

#include "payroll/hours.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"

void show_hours(int16_t screen, char* text, double value, int16_t width) {
  format_hours(text, value, width);
  show_fields(screen, 0);
}

int16_t enter_hours(int16_t screen, char* text, double* value, int16_t width, int16_t* state) {
  // The negated width asks format_hours for the storage form.
  format_hours(text, *value, static_cast<int16_t>(-width));
  const size_t blanks = std::strspn(text, " ");
  // The ranges overlap, hence memmove; the + 1 takes the terminator along.
  std::memmove(text, text + blanks, std::strlen(text + blanks) + 1);
  show_fields(screen, 0);
  const int16_t result = enter_screen(screen, 0, state);
  if (result == 0) parse_hours(text, value);
  // This runs after a back-out too, so typed text that was not converted gives way to *value.
  show_hours(screen, text, *value, width);
  return result;
}
