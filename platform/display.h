// The emulated PC text display: an 80x25 array of character/attribute cells (as the video
// memory at B000h/B800h) written by the cell writers and the emulated BIOS services, and
// rendered to the host terminal by a diffing refresher: ANSI cursor moves, SGR colours from
// the CGA attribute byte, CP437 characters as their Unicode glyphs (UTF-8). The refresh
// runs when console output is flushed and before every key read, never per character.
//
// Invariants:
//  (1) Only cells that differ from what the host terminal shows are sent; after a refresh
//      the host shows every cell and the hardware cursor stands at the BIOS cursor.
//  (2) Until the first refresh, and after display_invalidate or a notice, nothing of the
//      host terminal is trusted: the next refresh clears it and sends every cell.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

constexpr int kDisplayRows = 25;
constexpr int kDisplayColumns = 80;
// A blank cell in light grey on black, as the display starts.
constexpr uint16_t kBlankCell = 0x0720;

// True when emulated display memory answers at the segment (0xB800: the colour adapter;
// 0xB000 only when tests make it answer).
bool display_memory_present(uint16_t segment);
void set_display_memory_present_for_tests(uint16_t segment, bool present);

// Cell writer: stores (attribute << 8 | character) at (row, column); outside the display
// nothing happens.
void display_put_cell(int row, int column, uint8_t character, uint8_t attribute);
// Stores `count` characters in the attribute from (row, column) along the row; what lies
// outside the display is left out.
void display_put_cells(int row, int column, const uint8_t* characters, int count, uint8_t attribute);
// The cell at (row, column), 0 outside the display.
uint16_t display_cell(int row, int column);

// BIOS video 02h: hardware cursor of page 0 (clamped to the display).
void bios_set_cursor(int row, int column);
void bios_get_cursor(int* row, int* column);
// BIOS video 06h: scrolls the rectangle up by lines (0, or as many as it has rows, blanks
// it) filling with attribute. Bounds are clamped to the display.
void bios_scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute);
// BIOS video 09h: character and attribute at the cursor, once; the cursor stays.
void bios_write_char_attr(uint8_t character, uint8_t attribute);
// BIOS teletype 0Eh of the bell: the host terminal's bell sounds at the next refresh.
void bios_bell();
// BIOS teletype 0Eh: writes at the cursor in the cell's attribute and advances, with CR,
// LF, BS and bell, wrapping at column 79 and scrolling the whole display at row 24.
void bios_teletype(uint8_t character);

// Renders what changed since the last refresh to the host terminal (standard output),
// cursor included. A host terminal smaller than 80x25 gets one clear notice instead, and
// the screen again once it is large enough.
void display_refresh();
// The host terminal's window changed size: its size is asked again at the next refresh.
// Safe in a signal handler.
void display_note_resize();
// Window changes are reported through display_note_resize from now on, so the size need not
// be asked at every refresh.
void display_resizes_signalled();
// Forgets what the host terminal shows, so the next refresh repaints everything.
void display_invalidate();
// Bytes written to the host terminal so far (benchmarks).
uint64_t display_bytes_written();

// The bytes display_refresh would send to a terminal of sufficient size; what they show is
// recorded as on the host terminal. Nothing is written (tests and the refresher).
std::string display_render();
// The notice a station shows while its host terminal (rows x columns) is smaller than the
// need_rows x need_columns it draws on: its words in lines that fit the width, each line
// ended by CR LF.
std::string display_size_notice(int need_rows, int need_columns, int rows, int columns);
// The SGR sequence of a CGA attribute byte: foreground 30-37 (90-97 with the intensity
// bit), background 40-47 (100-107 with the blink/bright bit); CGA counts blue-green-red.
std::string display_sgr(uint8_t attribute);
// The Unicode code point of a CP437 character as the display shows it (0 as a blank).
char32_t cp437_glyph(uint8_t character);

// Blank display, cursor at (0, 0), host terminal unknown, counters zero, B800h present.
void reset_display_for_tests();

}  // namespace platform
