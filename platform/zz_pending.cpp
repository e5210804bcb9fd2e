// Temporary weak definitions of what is declared but not built yet; every real definition
#pragma GCC diagnostic ignored "-Wunused-parameter"
// overrides its stub. Removed before the work lands.
#include <cstdio>
#include <cstdlib>
#include "platform/console.h"
#include "platform/display.h"
#include "platform/display_state.h"
#include "platform/dos_file.h"
#include "platform/host_io.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/probe.h"
#include "platform/signals.h"
#include "platform/system.h"
// Lets programs link while parts of the platform layer are still unbuilt. Each stub function
// passes its own name to pending, which prints it to stderr and aborts, so a call that reaches a
// stub stops at once instead of carrying on with a made-up result. The return statements after
// pending are never reached; they only give the non-void functions a value to return. When a
// normal definition of the same function is linked as well, the linker takes that one and the stub
// drops out without any change here.
[[noreturn]] static void pending(const char* n){std::fprintf(stderr,"not built yet: %s\n",n);std::abort();}
// A weak symbol yields to a strong one of the same name, where two strong ones would be a
// duplicate definition error. The linker matches C++ functions by namespace, name and parameter
// types, so a stub gives way only to a definition with the same parameter list. A weak definition
// already linked also satisfies references, so a static library member is not pulled in merely to
// replace it.
#define W __attribute__((weak))
namespace platform {
// QOMNI and QOMNIC call this before they print anything of their own, so with the stub linked they
// stop here and show no menu or message.
W void console_raw_enter() { pending("console_raw_enter"); }
W void console_restore() { pending("console_restore"); }
W bool console_raw_active() { pending("console_raw_active"); return {}; }
W void console_write_byte(uint8_t byte) { pending("console_write_byte"); }
W void console_write(const char* bytes, int length) { pending("console_write"); }
W void console_flush() { pending("console_flush"); }
// QOMNI takes a negative key as the end of input and leaves. The stub aborts instead, so that way
// out is not exercised.
W int console_read_byte() { pending("console_read_byte"); return {}; }
W bool console_key_available() { pending("console_key_available"); return {}; }
W void console_on_end_of_input(void (*handler)()) { pending("console_on_end_of_input"); }
W void console_set_pc_mode(bool on) { pending("console_set_pc_mode"); }
W bool console_pc_mode() { pending("console_pc_mode"); return {}; }
W void reset_console_for_tests() { pending("reset_console_for_tests"); }
W bool display_memory_present(uint16_t segment) { pending("display_memory_present"); return {}; }
W void set_display_memory_present_for_tests(uint16_t segment, bool present) { pending("set_display_memory_present_for_tests"); }
W void display_put_cell(int row, int column, uint8_t character, uint8_t attribute) { pending("display_put_cell"); }
W uint16_t display_cell(int row, int column) { pending("display_cell"); return {}; }
W void bios_set_cursor(int row, int column) { pending("bios_set_cursor"); }
W void bios_get_cursor(int* row, int* column) { pending("bios_get_cursor"); }
W void bios_scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute) { pending("bios_scroll_up"); }
W void bios_write_char_attr(uint8_t character, uint8_t attribute) { pending("bios_write_char_attr"); }
W void bios_bell() { pending("bios_bell"); }
W void bios_teletype(uint8_t character) { pending("bios_teletype"); }
W void display_refresh() { pending("display_refresh"); }
W void display_invalidate() { pending("display_invalidate"); }
W uint64_t display_bytes_written() { pending("display_bytes_written"); return {}; }
W std::string display_render() { pending("display_render"); return {}; }
W std::string display_sgr(uint8_t attribute) { pending("display_sgr"); return {}; }
W char32_t cp437_glyph(uint8_t character) { pending("cp437_glyph"); return {}; }
W void reset_display_for_tests() { pending("reset_display_for_tests"); }
// The one stub that is data, not a function. Using it does not abort: code that reads or writes it
// works on this value-initialised object unless a strong definition replaces it.
W DisplayState display_state{};
W std::string host_file_name(const char* name) { pending("host_file_name"); return {}; }
W int16_t dos_create(const char* name) { pending("dos_create"); return {}; }
// adds_noted_beside treats a negative handle as a missing side page and gives an empty list; with
// the stub the process ends before that check.
W int16_t dos_open(const char* name, Share share) { pending("dos_open"); return {}; }
W int16_t dos_open_device(const char* path) { pending("dos_open_device"); return {}; }
W int16_t dos_attach(int fd, int child_pid) { pending("dos_attach"); return {}; }
W int16_t dos_close(int16_t handle) { pending("dos_close"); return {}; }
W int16_t dos_delete(const char* name) { pending("dos_delete"); return {}; }
W int32_t dos_read(int16_t handle, void* buffer, uint32_t length) { pending("dos_read"); return {}; }
W int32_t dos_write(int16_t handle, const void* buffer, uint32_t length) { pending("dos_write"); return {}; }
W int64_t dos_seek(int16_t handle, int64_t offset, int whence) { pending("dos_seek"); return {}; }
W int16_t dos_lock(int16_t handle, int64_t offset, int64_t length) { pending("dos_lock"); return {}; }
W int16_t dos_unlock(int16_t handle, int64_t offset, int64_t length) { pending("dos_unlock"); return {}; }
W bool dos_handle_open(int16_t handle) { pending("dos_handle_open"); return {}; }
W int dos_host_fd(int16_t handle) { pending("dos_host_fd"); return {}; }
W int last_errno() { pending("last_errno"); return {}; }
// The side page code compares this with 33, the lock violation, to tell an entry held by another
// process from a real failure.
W int last_dos_error() { pending("last_dos_error"); return {}; }
W void set_last_error(int errno_value, int dos_error) { pending("set_last_error"); }
W void clear_last_error() { pending("clear_last_error"); }
W void inject_fault(Fault kind, int nth, int errno_value) { pending("inject_fault"); }
W void reset_handles_for_tests() { pending("reset_handles_for_tests"); }
W int dos_error_for(int errno_value) { pending("dos_error_for"); return {}; }
// Both overloads report the same name, so the message alone does not tell which one was called.
W int fail(int errno_value) { pending("fail"); return {}; }
W int fail(int errno_value, int dos_error) { pending("fail"); return {}; }
// The real now() asks this before it reads the clock, and exec_program before execv. With
// system.cpp linked but this stub still in place, both abort even when no fault was injected.
W bool fault_due(Fault kind, int* errno_value) { pending("fault_due"); return {}; }
W size_t write_fully(int fd, const char* bytes, size_t length) { pending("write_fully"); return {}; }
W int escape_delay_ms() { pending("escape_delay_ms"); return {}; }
W int16_t printer_open(const char* device) { pending("printer_open"); return {}; }
W int printer_connect(const char* device, int* child_pid) { pending("printer_connect"); return {}; }
// A reference has no empty value to return, so abort stands where the other stubs have a return
// statement.
W ProbeAnswers& probe() { pending("probe"); std::abort(); }
W void reset_probe() { pending("reset_probe"); }
W void route_signals(SignalHandler handler) { pending("route_signals"); }
W void reset_signals() { pending("reset_signals"); }
W const char* env(const char* name) { pending("env"); return nullptr; }
// system.cpp defines this function too, without the weak attribute, so its version is used
// wherever that file is linked.
W DateTime now() { pending("now"); return {}; }
W const char* machine_name() { pending("machine_name"); return nullptr; }
W std::string program_file_for(const char* path) { pending("program_file_for"); return {}; }
W int exec_program(const char* path, char* const argv[]) { pending("exec_program"); return {}; }
// Needs no return statement: pending is itself noreturn, which keeps the promise made to callers
// that control does not come back.
W [[noreturn]] void exit_process(int status) { pending("exit_process"); }
W void set_exit_hook(void (*hook)(int status)) { pending("set_exit_hook"); }
W void sleep_micros(int micros) { pending("sleep_micros"); }
}
