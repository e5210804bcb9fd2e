// The program shell's part of the runtime seams.
#include "shell/shell_seams.h"

#include "core/process.h"
#include "core/seams.h"
#include "screen/screen_seams.h"
#include "shell/dispatch.h"
#include "shell/startup.h"

// Connects the shell's functions to the runtime seams, so that the lower layers can reach
// start-up, station and program requests without including the shell.
void install_shell_seams() {
  install_screen_seams();
  install_orderly_end();
  runtime_seams.run_startup_checks = startup_checks;
  runtime_seams.station_number = establish_station;
  runtime_seams.request_program = resolve_program_request;
  runtime_seams.release_station = release_station_state;
}
