// Dates: MM/DD/YY is a date of the 1900s, MM.DD.YY one of the 2000s; day numbers count
// from 1 = 01/01/00 to 73049 = 12.31.99 (0 = no date, "00/00/00").
#pragma once
#include <cstdint>

constexpr int32_t kLastDayNumber = 73049;

// Normalises the typed date in scratch_text to MM/DD/YY, MM.DD.YY or "00/00/00". Typed forms
// (trailing blanks ignored): MMDD, MM?DD (? "." for the 2000s), MMDDYY, MM?DD?YY; missing
// year and separator come from the working date; a text starting with "." is the working
// date. Any other length, or a month or day out of range, gives "00/00/00".
void validate_date();
// Normalises `text` (at least 9 bytes) the same way.
void validate_date_text(char* text);
// The same against the given working date.
void validate_date_text(char* text, const char* working);
// The day number of a normalised date text; 0 for "00/00/00" or a text that is no date.
int32_t date_serial(const char* text);
// The date text of a day number into `text` (at least 9 bytes); above 73049 gives 12.31.99,
// 0 and below "00/00/00".
void format_date(int32_t day_number, char* text);
