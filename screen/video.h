// Video and keyboard primitives: four screen drivers chosen by the station's display mode,
// a shadow copy of everything drawn, up to nine framed pop-up windows that restore what they
// cover, and the key reader that turns the station's key sequences into key codes.
#pragma once
#include <cstdint>

enum ScreenDriver : uint8_t { SCREEN_TERMINAL = 0, SCREEN_MONO = 1, SCREEN_COLOUR = 2, SCREEN_BIOS = 3 };

enum AttrFlag : int16_t {
  ATTR_NORMAL = 0, ATTR_PROMPT = 1, ATTR_ERROR = 2, ATTR_FRAME = 4, ATTR_FIELD = 8,
  ATTR_WINDOW = 16, ATTR_CALC = 32,
};

struct Window {
  int16_t cursor_row;
  int16_t cursor_col;
  int16_t top;
  int16_t left;
  int16_t last_row;
  int16_t last_col;
  int16_t shadow_size;     // bytes; 0 = no shadow
  uint16_t* shadow;        // (character << 8 | attribute flags) per cell
};
constexpr int kWindowSlots = 10;   // 0 the whole screen, 1..9 pop-ups

struct ScreenState {
  int16_t row, col;                // logical cursor of the PC screen
  uint16_t attr_word;              // PC attribute byte << 8
  uint8_t attr_table[7];
  int16_t attr_flags;              // current attribute flags (6 bits)
  int16_t shadow_level;
  int16_t window;                  // current window index
  uint8_t out[80];
  int16_t out_count;
  uint8_t pushback;                // 0 empty, 255 a zero byte pending
  Window windows[kWindowSlots];
  bool started;                    // the window stack was set up by the station start-up
};
ScreenState& screen_state();
// The 3,840-byte static shadow of the whole screen.
uint16_t* static_shadow();

void select_screen_driver();
bool display_memory_present(uint16_t segment);
void screen_goto(int16_t row, int16_t col);
void screen_set_attr(int16_t flags);
void screen_use_attr(int16_t flags);
void screen_putc(int ch);
// The characters as screen_putc would write them one by one, printable runs in one pass.
void screen_write(const uint8_t* text, int length);
// Writes cells in the shadow's form (character << 8 | attribute flags) from the cursor, in
// runs of one attribute; a character below 32 (a cell never drawn on) shows as a blank.
void screen_write_cells(const uint16_t* cells, int count);
void screen_flush();
// Sends bytes to the terminal itself, past the display and its shadow, after the screen
// output waiting before them: the auxiliary port's text between the station's port-on and
// port-off sequences, which the terminal hands to its printer. They go out with the next
// flush.
void screen_pass_through(const char* bytes, int length);
void screen_clear_line(int16_t row);
void screen_reset();
// The same for a listing: on a terminal by the station's list-clear sequence (its clear
// sequence when it has none); the cursor home in the normal attribute.
void screen_clear_listing();
// Window-stack initialisation at the first station_number call: record 0 is the whole
// screen over the cleared static shadow, no pop-up is open.
void init_window_stack();
// Frees the shadow of every open pop-up and clears their records (before exec).
void release_window_buffers();
// Clears the pop-up records and makes the whole screen current without freeing anything
// (the pool discarded the shadows as a whole).
void reset_window_table();
int16_t window_open(int16_t top, int16_t left, int16_t height, int16_t width, int16_t flags);
int16_t window_close();
int16_t window_repaint(int16_t row1, int16_t col1, int16_t row2, int16_t col2, int16_t flags);
// Draws the whole screen again, as its shadows and those of the open pop-ups hold it, after
// the terminal lost what it showed; cursor and attribute stay as they were, nothing is
// recorded. Nothing happens before the screen was first drawn on.
void screen_repaint_from_shadows();
// mode < 0 polls, 0 waits without echo, > 0 waits and echoes; bytes 128..255 arrive negative.
int16_t key_get(int16_t mode);
// One translated key.
int16_t key_read();
// True when a key is waiting: a byte taken by a poll, a sequence being replayed, or one
// the console holds. Nothing is read.
bool key_waiting();
// Discards every key waiting (the message window's bell).
void key_discard_pending();

// Station record fields this layer uses.
uint8_t input_char();
uint8_t box_char(int which);   // 0 vertical, 1 horizontal, 2 top left, 3 top right,
                               // 4 bottom right, 5 bottom left
uint8_t display_mode();

// The console seam of this layer: key bytes come from, and terminal output goes to, the
// platform console unless a test substitutes its own port.
struct ConsolePort {
  int (*read_byte)();                          // waits; 0..255
  bool (*key_available)();
  void (*write)(const char* bytes, int length);
  void (*flush)();
  // Waits at most the milliseconds given; -1 when no byte came. A port without it (a test's
  // script) has a byte in time exactly when one is available.
  int (*read_byte_within)(int timeout_ms) = nullptr;
};
// nullptr restores the platform console.
void set_console_port_for_tests(const ConsolePort* port);
const ConsolePort& console_port();

void reset_screen_for_tests();
