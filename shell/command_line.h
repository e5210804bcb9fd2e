// The options every executable of the system answers before it starts its work, as Linux
// programs do: --version and --help. Each main calls answer_standard_options first.
#pragma once

// The system's version ("2.0.0"), the package's.
const char* system_version();

// When argv[1] is an option (it begins with '-'; no overlay request, program or directory
// name does): --version prints "PROGRAM (qpay) VERSION", --help prints `usage`, each on
// standard output and ends the process with status 0; any other option prints a line
// naming it and the usage on standard error and ends it with status 2. Otherwise returns.
void answer_standard_options(int argc, char** argv, const char* program, const char* usage);
