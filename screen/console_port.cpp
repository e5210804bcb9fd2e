// The console seam of the video layer: the platform console, or a test's substitute.
#include "platform/console.h"
#include "screen/video.h"

namespace {

const ConsolePort kPlatformPort = {
    platform::console_read_byte,
    platform::console_key_available,
    platform::console_write,
    platform::console_flush,
    platform::console_read_byte_within,
};
const ConsolePort* current_port = &kPlatformPort;

}  // namespace

void set_console_port_for_tests(const ConsolePort* port) {
  current_port = port ? port : &kPlatformPort;
}

const ConsolePort& console_port() { return *current_port; }
