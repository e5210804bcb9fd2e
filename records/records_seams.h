// The record layer's part of the runtime seams (core/seams.h): what the end of a program
// and the fatal end close.
#pragma once

// Installs close_program_files and release_files.
void install_records_seams();
