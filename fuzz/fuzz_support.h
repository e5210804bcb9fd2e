// What every fuzz target shares: a scratch installation directory, the input written as a
// file there, a station and keys for the screen, and a guard that turns a process end into
// a return.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The scratch directory with a trailing '/'; AUSER and AFILES name it.
const std::string& fuzz_dir();
void write_fuzz_file(const char* name, const uint8_t* data, size_t size);

// Station 0's record of UTCONFIG.DAT in the scratch directory: the emulated PC console or
// an ANSI terminal. A body loads it with load_station_record, as a program start does.
void write_fuzz_station(bool pc);
// The keys from now on, read by the screen layer's console: the bytes given, then RTN and
// Esc by turns a few hundred times, then the end of input, which ends the run as the end of
// the process would.
void set_fuzz_keys(const uint8_t* keys, size_t size);

// What a program of application QPAY, company 01, does first: takes the keys and loads
// station 0's record. Gives true when the station is loaded.
bool start_fuzz_program(const uint8_t* keys, size_t size);

// Splits an input into a part of at most 255 bytes, its length in the first byte, and the
// rest (what is left when the length runs past the end).
struct FuzzParts {
  const uint8_t* first;
  size_t first_size;
  const uint8_t* rest;
  size_t rest_size;
};
FuzzParts split_input(const uint8_t* data, size_t size);

// Runs `body` with the run-time's per-program state reset before and after; a fatal end
// (a fatal message, out of memory, a program end, the end of the keys) returns here
// instead of ending the process, with the fuzzer's signal handlers and mask back. A second
// way out taken during that end aborts, a crash with its input kept. Keys not set since the
// last run are none.
void run_guarded(void (*body)());
