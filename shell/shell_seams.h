// The program shell's part of the runtime seams (core/seams.h), installed by every
// executable's start (run_dispatcher, the launcher, the product shell, the administration
// tool) before anything else runs.
#pragma once

// Installs the screen's and the record layer's seams and the orderly end of the process,
// then run_startup_checks, station_number, request_program and release_station.
void install_shell_seams();
