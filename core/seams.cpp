// The seams' defaults: what a layer does while no higher layer has installed its part.
#include "core/seams.h"

#include "core/console_print.h"

namespace {

void nothing() {}
int16_t station_zero() { return 0; }
void end_without_request(const char*) {}
int16_t message_not_shown(int16_t, int16_t number, const char*) { return number; }
void fatal_text_on_console(const char* text) { console_print("\n%s\n", text); }

constexpr RuntimeSeams kDefaults = {
    nothing,              // run_startup_checks
    station_zero,         // station_number
    end_without_request,  // request_program: the caller ends the program
    nothing,              // release_station
    message_not_shown,    // show_message
    fatal_text_on_console,
    nothing,              // leave_screen
    nothing,              // pool_discarded
    nothing,              // close_program_files
    nothing,              // release_files
    nothing,              // console_written
};

}  // namespace

RuntimeSeams runtime_seams = kDefaults;

void reset_seams_for_tests() { runtime_seams = kDefaults; }
