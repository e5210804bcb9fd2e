// Dates as YYYY-MM-DD in CSV files and the system's day numbers, counted as the programs
// count days (1900..2099; 1900 is a leap year, 2000 is none).
#pragma once
#include <cstdint>
#include <string>

// The day number of YYYY-MM-DD; false for another text or a day the count does not have.
bool day_of_iso_date(const std::string& text, int32_t* day);
// YYYY-MM-DD of a day number 1..73049; "" for 0 (no date) and below.
std::string iso_date_of_day(int32_t day);
