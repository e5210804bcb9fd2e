// The station's console: the host terminal in raw mode, DOS console output and input.
// Raw mode: no echo, no canonical mode, ISIG off (Ctrl-C and Ctrl-Z arrive as 3 and 26),
// no output processing; it is restored on every exit and fatal end. An exec hands the
// terminal on in raw mode (console_hand_over), so that keys typed while the next program
// starts are neither echoed nor changed and wait for it, as the PC's keyboard buffer keeps
// them; input is read no further than the key being taken, so none stays behind.
// While a PC-screen driver is selected, output goes into the emulated display (as DOS
// console output goes through the BIOS teletype on a PC) and input passes through the PC
// keyboard translation; with the terminal driver bytes pass unchanged.
#pragma once
#include <cstdint>

namespace platform {

// Puts the terminal (standard input, when it is one) into raw mode; restored at exit and
// on a fatal signal that nothing else handles. Nothing happens when stdin is no terminal.
// A terminal handed on by the program this process was before its exec is taken over as it
// is, with that program's settings to give back and its leave sequence.
void console_raw_enter();
// Before an exec: writes out what is buffered and, while raw mode is on, leaves the
// terminal in it, with the settings to give back and the leave sequence in the environment
// of the next program (QPAY_CONSOLE, taken only by the same process on the same terminal).
// console_take_back forgets them after an exec that failed (raw mode stays on).
void console_hand_over();
void console_take_back();
// Gives the terminal its settings from before console_raw_enter back (safe in a signal
// handler): after the PC display, normal colours and a visible cursor; with the terminal
// driver, the leave sequence; then the saved modes. Nothing happens when raw mode is not on.
void console_restore();
// The bytes (at most 48) that give a terminal station's terminal back as it found it,
// written by console_restore: the station's normal attribute sequence and the undoing of
// the keypad modes its clear sequence set, set when its driver is chosen. Empty: none.
void console_set_leave_sequence(const char* bytes, int length);
// True while the terminal is in raw mode.
bool console_raw_active();

// DOS service 06h output of one byte: buffered until console_flush in terminal mode,
// written into the emulated display through the BIOS teletype in PC mode.
void console_write_byte(uint8_t byte);
void console_write(const char* bytes, int length);
// Writes out what is buffered; in PC mode also refreshes the host terminal.
void console_flush();

// DOS service 07h: flushes the console, then waits for one byte (translated from host key
// sequences in PC mode). Gives 0..255. At end of input (the terminal closed) the process
// ends with status 0 through the end path (exit_process).
int console_read_byte();
// As console_read_byte, but waits at most timeout_ms for the byte; gives -1 when none came.
int console_read_byte_within(int timeout_ms);
// DOS service 0Bh: true when a (translated) byte is waiting. Does not refresh.
bool console_key_available();
// The handler run, outside the signal handler and while a key is awaited, after the host
// terminal's window changed size with the terminal driver in use (the PC display repaints
// itself); nullptr: none.
void console_on_window_change(void (*handler)());
// The host terminal's size; false when standard output is no terminal.
bool console_host_size(int* rows, int* columns);

// Selects PC mode (emulated display and PC keyboard) or terminal mode (bytes unchanged).
// Entering PC mode makes the next refresh repaint the whole host terminal. Bytes already
// read but not taken are kept across the switch.
void console_set_pc_mode(bool on);
bool console_pc_mode();

// Terminal mode, empty buffers, no pending input, no window handler, raw mode forgotten
// without giving the terminal back, as in a program just started (tests).
void reset_console_for_tests();

}  // namespace platform
