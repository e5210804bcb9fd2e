// The screen header (rows 0, 1 and 21) and the command-line menu of every program.
#pragma once
#include <cstdint>

// 0 clears the screen and draws the header; -1 only clears; -2 draws over the screen;
// n > 0 blanks the rectangle of screen n.
void draw_header(int16_t mode);
// items[1..count] are the choices (items[0] is not used).
// Gives the chosen item (1..count), count + n for a bare number when the last item is "#",
// or 0 for Quit in modes 1 and 3; program requests and Quit in modes 0 and 2 do not return.
int16_t select_menu(const char* const* items, int16_t count, int16_t mode);
int16_t select_program_help();
void module_menu();
