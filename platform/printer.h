// Printer devices LPT1..LPT3, COM1.., PRN. The environment variable of the device's name
// says where it prints: a file or device path, or "|command" for a pipe. An unset LPT1 or
// PRN prints through `lp` when it is installed; any other unset device, or a failing one,
// fails to open like an absent device.
#pragma once
#include <cstdint>

namespace platform {

// Opens the device for output. Gives a DOS handle, or -1 with the error kept.
int16_t printer_open(const char* device);

}  // namespace platform
