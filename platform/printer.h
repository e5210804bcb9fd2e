// Printer devices LPT1..LPT3, COM1.., PRN. The environment variable of the device's name
// says where it prints: a file or device path (appended to, created when missing), or
// "|command" for a pipe into /bin/sh -c command. An unset LPT1 or PRN prints through `lp`
// when it is on PATH; any other unset device, or a failing one, fails to open like an
// absent device. A pipe's command writes its own output to /dev/null, never to the screen.
#pragma once
#include <cstdint>

namespace platform {

// Opens the device for output. Gives a DOS handle, or -1 with the error kept (ENOENT for
// an unset device; the open's or fork's error otherwise). Closing the handle of a pipe
// waits for its command to end. SIGPIPE is ignored from then on: writing into a pipe whose
// command has died fails with EPIPE.
int16_t printer_open(const char* device);

// True when the device has somewhere to print: its variable is set, or it is LPT1 or PRN
// and `lp` is on PATH.
bool printer_configured(const char* device);

// The host side of printer_open: gives a descriptor open for writing and sets *child_pid
// to the command's process (-1 for a file or device), or gives -1 with the error kept.
int printer_connect(const char* device, int* child_pid);

}  // namespace platform
