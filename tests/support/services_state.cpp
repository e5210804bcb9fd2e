// The clean process state of the tests above the record layer: the record layer's, the
// message display's and the start-up's, with the start-up checks run again.
#include "screen/message_display.h"
#include "shell/startup.h"
#include "tests/support/services_fixture.h"

namespace services_test {

void reset_services_state() {
  reset_records_state();
  reset_message_display_for_tests();
  reset_startup_for_tests();
  startup_checks();
}

}  // namespace services_test
