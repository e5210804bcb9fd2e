// Start-up checks and the station environment: operating-system type, directory variables,
// the station number and the signals. The other layers reach them through the seams of
// core/seams.h (station_number, ensure_startup_checks of core/station.h).
#pragma once
#include <cstdint>

// The station number; the first call runs the start-up checks, initialises the window
// stack, computes the number (TERMNO overrides it; modulo 32) and routes the signals.
// Installed as the seam behind core's station_number.
int16_t establish_station();
// Runs once per process.
void startup_checks();
bool startup_done();
// 5, 6, 7 or 23, or ends the process with the Concurrent DOS lines.
int16_t detect_os_type();
// Ends the process with the invalid-variable lines when the variable is set and unusable:
// a data directory (AUSER, AFILES) in which no file can be created, a program directory
// (APROGS) that cannot be searched, a value too long for the name buffers.
void check_directory_variable(const char* name);
// 0 when a file can be created in the directory, -1 otherwise.
int16_t probe_directory(const char* directory);
// Frees the window save buffers and marks the station as not computed (before exec and at
// the fatal end).
void release_station_state();

// Forgets the start-up and station flags, the operating-system type and the printer range
// (tests).
void reset_startup_for_tests();
