// System calls of a benchmark's counting run, counted by strace: the benchmarks run themselves
// in a counting mode under it and take the difference between n operations and none.
#pragma once
#include <string>

// Runs `command` (a program and its arguments, as the shell reads them) under strace, its
// output thrown away, and gives the total number of system calls of it and its children;
// -1 when strace is not installed or the command fails.
long strace_calls(const std::string& command);
