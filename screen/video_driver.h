// What the drivers offer the rest of the video layer: the station's terminal sequences and
// the PC cell writer. Only screen/ files include this.
#pragma once
#include <cstdint>

// True for the PC-screen drivers (1 to 3) once the station is loaded.
bool pc_screen_active();
// Appends the station sequence at `offset` (at most 25 bytes, up to its terminator) to the
// output buffer.
void send_station_sequence(int offset);
// Sends the cursor addressing for screen position (row, col) in the station's form.
void send_coordinates(int16_t row, int16_t col);
// Writes one cell with the current attribute word through the chosen driver.
void write_cell(int16_t row, int16_t col, uint8_t character);
// Writes `count` cells along the row the same way.
void write_cells(int16_t row, int16_t col, const uint8_t* characters, int count);
// Scrolls rows 0 to 23 up by one line, blanking row 23 in the normal attribute.
void scroll_screen();
// Moves the hardware cursor of the PC screen.
void move_hardware_cursor(int16_t row, int16_t col);
// BIOS teletype output of the bell.
void sound_bell();
// Blanks rows 0 to 24 of the PC screen in the attribute.
void clear_display(uint8_t attribute);
// Frees every pop-up shadow and clears records 1 to 9; the whole screen becomes current.
void free_popups();
// Forgets the push-back, the collection buffer and the replay.
void reset_keyboard_for_tests();
