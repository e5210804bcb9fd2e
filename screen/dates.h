// Dates: MM/DD/YY is a date of the 1900s, MM.DD.YY one of the 2000s; day numbers count
// from 1 = 01/01/00 to 73049 = 12.31.99 (0 = no date, "00/00/00").
#pragma once
#include <cstdint>

constexpr int32_t kLastDayNumber = 73049;

// Normalises the typed date in scratch_text to MM/DD/YY, MM.DD.YY or "00/00/00".
void validate_date();
// Normalises `text` (at least 9 bytes) the same way.
void validate_date_text(char* text);
int32_t date_serial(const char* text);
// The date text of a day number into `text` (at least 9 bytes).
void format_date(int32_t day_number, char* text);
