// The seams through which a lower layer asks a higher one to act: the file services run the
// start-up checks on first use, a record failure shows a message, an unusable dictionary
// requests the module menu, the end of a program closes the files and leaves the screen.
// Each layer installs the functions it provides at start-up, the highest first calling the
// ones below (install_shell_seams, install_screen_seams, install_records_seams); a test may
// replace any of them. Until one is installed its default does the least: nothing, a
// station number of 0, a message not shown, a fatal text on the console.
#pragma once
#include <cstdint>

struct RuntimeSeams {
  // Program shell: the start-up checks (operating-system type, directory variables), run
  // once per process before the first file service (ensure_startup_checks).
  void (*run_startup_checks)();
  // Program shell: the station number; the first call runs the start-up checks, computes
  // the number (TERMNO overrides it), sets up the window stack and routes the signals.
  int16_t (*station_number)();
  // Program shell: ends the program with the request `name` ("P00", "MAINMENU",
  // "Paaaann"), resolved into the next overlay request. Never returns.
  void (*request_program)(const char* name);
  // Program shell: frees the window buffers and forgets the station before the process
  // is replaced or ends.
  void (*release_station)();
  // Screen: shows message `number` of `context` with `text` filled in; gives the number.
  // Called only for a number other than 0 while messages are not held.
  int16_t (*show_message)(int16_t context, int16_t number, const char* text);
  // Screen: shows the text of a fatal end on the message line, or on the console while no
  // station is loaded.
  void (*show_fatal_text)(const char* text);
  // Screen: what the end of a program leaves on the screen (the cursor on row 23).
  void (*leave_screen)();
  // Screen: forgets the pool blocks it holds (the window table) when the pool is discarded.
  void (*pool_discarded)();
  // Record layer: at the end of a program, closes every file, releases every region lock,
  // discards the memory pool and the open-file table.
  void (*close_program_files)();
  // Record layer: at the fatal end, closes the printer, releases every region lock and
  // closes every file.
  void (*release_files)();
  // Screen: the console was written beside the screen (a file service's report of an
  // unclassified failure): the screen is drawn again as it should stand.
  void (*console_written)();
};
extern RuntimeSeams runtime_seams;

// Gives every seam its default back (tests).
void reset_seams_for_tests();
