// The emulated PC text display: an 80x25 array of character/attribute cells (as the video
// memory at B000h/B800h) written by the cell writers and the emulated BIOS services, and
// rendered to the host terminal by a diffing refresher: ANSI cursor moves, SGR colours from
// the CGA attribute byte, CP437 characters as their Unicode glyphs. The refresh runs when
// console output is flushed and before every key read, never per character.
#pragma once
#include <cstdint>

namespace platform {

constexpr int kDisplayRows = 25;
constexpr int kDisplayColumns = 80;

// True when emulated display memory answers at the segment (0xB800: the colour adapter;
// 0xB000 only when tests make it answer).
bool display_memory_present(uint16_t segment);
void set_display_memory_present_for_tests(uint16_t segment, bool present);

// Cell writer: stores (attribute << 8 | character) at (row, column); outside the display
// nothing happens.
void display_put_cell(int row, int column, uint8_t character, uint8_t attribute);
uint16_t display_cell(int row, int column);

// BIOS video 02h: hardware cursor of page 0.
void bios_set_cursor(int row, int column);
void bios_get_cursor(int* row, int* column);
// BIOS video 06h: scrolls the rectangle up by lines (0 blanks it) filling with attribute.
void bios_scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute);
// BIOS video 09h: character and attribute at the cursor, once; the cursor stays.
void bios_write_char_attr(uint8_t character, uint8_t attribute);
// BIOS teletype 0Eh of the bell.
void bios_bell();
// BIOS teletype 0Eh: writes at the cursor and advances, with CR, LF, BS and scrolling.
void bios_teletype(uint8_t character);

// Renders what changed since the last refresh to the host terminal (standard output),
// cursor included. A host terminal smaller than 80x25 gets one clear notice instead.
void display_refresh();
// Forgets what the host terminal shows, so the next refresh repaints everything.
void display_invalidate();
// Bytes written to the host terminal so far (benchmarks).
uint64_t display_bytes_written();

}  // namespace platform
