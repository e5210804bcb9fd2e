// What every fuzz target shares: a scratch installation directory, the input written as a
// file there, keys for any prompt, and a guard that turns a process end into a return.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The scratch directory with a trailing '/'; AUSER and AFILES name it.
const std::string& fuzz_dir();
void write_fuzz_file(const char* name, const uint8_t* data, size_t size);
// Runs `body` with the run-time's per-program state reset before and after; a fatal end
// (a fatal message, out of memory, a program end) returns here instead of ending the process.
void run_guarded(void (*body)());
