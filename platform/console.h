// The station's console: the host terminal in raw mode, DOS console output and input.
// Raw mode: no echo, no canonical mode, ISIG off (Ctrl-C and Ctrl-Z arrive as 3 and 26);
// it is restored on every exit, fatal end and before exec.
// While a PC-screen driver is selected, output goes into the emulated display (as DOS
// console output goes through the BIOS teletype on a PC) and input passes through the PC
// keyboard translation; with the terminal driver bytes pass unchanged.
#pragma once
#include <cstdint>

namespace platform {

// Puts the terminal (standard input, when it is one) into raw mode; restored at exit.
void console_raw_enter();
void console_restore();

// DOS service 06h output of one byte (buffered until console_flush).
void console_write_byte(uint8_t byte);
void console_write(const char* bytes, int length);
// Writes out what is buffered; with a PC-screen driver also refreshes the host terminal.
void console_flush();

// DOS service 07h: waits for one byte (translated from host key sequences in PC mode).
// Gives 0..255, or -1 at end of input (the terminal closed), which ends the process.
int console_read_byte();
// DOS service 0Bh: true when a byte is waiting.
bool console_key_available();

// Selects PC mode (emulated display and PC keyboard) or terminal mode (bytes unchanged).
void console_set_pc_mode(bool on);
bool console_pc_mode();

}  // namespace platform
