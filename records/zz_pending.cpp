// Temporary weak definitions of what is declared but not built yet; every real definition
#pragma GCC diagnostic ignored "-Wunused-parameter"
// overrides its stub. Removed before the work lands.
#include <cstdio>
#include <cstdlib>
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "records/message.h"
#include "records/pool.h"
#include "records/record_file.h"
#include "records/region_lock.h"
#include "screen/dates.h"
#include "screen/field_edit.h"
#include "screen/format.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "screen/lookup.h"
#include "screen/message_window.h"
#include "screen/numbers.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"
#include "screen/video.h"
#include "shell/app_state.h"
#include "shell/company.h"
#include "shell/dispatch.h"
#include "shell/header_menu.h"
#include "shell/startup.h"
#include "shell/system_tables.h"
// Ends the process at the first call of a function that the link has no real definition for, after
// printing that function's name to stderr. The functions below are weak, so the linker prefers an
// ordinary definition of the same symbol and keeps the stub only when there is none. Each stub
// calls pending first, so no caller goes on with an invented result. Weak variables have no call
// to trap: without a real definition they are plain value-initialised objects that the program
// reads and writes. No stub uses another, so their order is free.
[[noreturn]] static void pending(const char* n){std::fprintf(stderr,"not built yet: %s\n",n);std::abort();}
// Marks one definition as weak. Two ordinary definitions of a symbol are a link error, an ordinary
// one beside a weak one is not. Parameter types are part of a C++ function's symbol, so a stub
// gives way only to a definition with the same ones. A weak definition already satisfies a
// reference, so a static library's member is not pulled in for that symbol alone; an object file
// linked directly does replace it.
#define W __attribute__((weak))
// The return is never reached, since pending does not return; it only gives the body a value of
// the declared type. With the real region_lock linked, a table type reaches this call only for
// handles 0 to kOpenFileSlots - 1; for handle -1 the lock record is built with file number 0 and
// no lookup.
W OpenFile* open_file_table() { pending("open_file_table"); return nullptr; }
// close_program_files calls this last, so a pending fs_close or pool_reset stops the process
// before this name can be printed.
W void clear_open_file_table() { pending("clear_open_file_table"); }
W int16_t open_file_list(const char* application, const char* company, FileListEntry* list) { pending("open_file_list"); return {}; }
W void close_file_list(FileListEntry* list) { pending("close_file_list"); }
W int16_t find_open_file(const char* application, const char* company, int16_t file) { pending("find_open_file"); return {}; }
W FieldDescriptor* find_descriptor(int16_t part, int16_t field, int16_t handle) { pending("find_descriptor"); return nullptr; }
W int16_t field_get(int16_t part, int16_t field, void* buffer, int16_t handle) { pending("field_get"); return {}; }
W int16_t field_put(int16_t part, int16_t field, const void* value, int16_t handle) { pending("field_put"); return {}; }
W int16_t clear_record_part(int16_t part, int16_t handle) { pending("clear_record_part"); return {}; }
W int16_t build_key(uint8_t* output, int32_t record, int16_t data_handle, int16_t index_handle, int16_t* length) { pending("build_key"); return {}; }
W const char* data_file_name(int16_t handle) { pending("data_file_name"); return nullptr; }
// create_table calls this before it writes the header, so this is the name reported when both
// calls are still pending.
W int16_t fs_create(char* name, int16_t mode, int16_t* handle) { pending("fs_create"); return {}; }
W int16_t fs_delete(char* name) { pending("fs_delete"); return {}; }
// path_entry branches on the result to use, create or report the table. The stub gives it none, so
// a link with this stub never gets as far as creating a missing path table.
W int16_t fs_open(char* name, int16_t mode, int16_t* handle) { pending("fs_open"); return {}; }
// Both record seams close handles 0 to kHandleCount - 1 whether or not they are open, so this is
// reached even by a program that opened no file.
W int16_t fs_close(int16_t handle) { pending("fs_close"); return {}; }
// The order is buffer, record, length, handle: path_entry reads entry 3 as record 3 with length
// 52. The three integers convert to one another silently, so a swapped pair still compiles.
W int16_t fs_read(void* buffer, int32_t record, int16_t length, int16_t handle) { pending("fs_read"); return {}; }
W int16_t fs_write(const void* buffer, int32_t record, int16_t length, int16_t handle) { pending("fs_write"); return {}; }
// Takes a record number with the handle last, whereas region_unlock takes the handle first and a
// byte offset.
W int16_t fs_lock(int32_t record, int16_t length, int16_t handle) { pending("fs_lock"); return {}; }
W int16_t fs_unlock(int32_t record, int16_t length, int16_t handle) { pending("fs_unlock"); return {}; }
W int16_t fs_printer_select(int16_t* number) { pending("fs_printer_select"); return {}; }
// release_files calls this first, so while it is pending that seam ends the process before it
// releases locks or closes handles.
W int16_t fs_printer_close() { pending("fs_printer_close"); return {}; }
W int16_t fs_station() { pending("fs_station"); return {}; }
W int16_t fs_print(const void* buffer, int16_t length) { pending("fs_print"); return {}; }
W int16_t fs_seek(int16_t handle, int32_t offset) { pending("fs_seek"); return {}; }
W int16_t fs_date_time(char* date, char* time) { pending("fs_date_time"); return {}; }
W int16_t file_service(int16_t code, const FileServiceArgs& args) { pending("file_service"); return {}; }
W int16_t last_open_mode() { pending("last_open_mode"); return {}; }
// A non-const reference cannot be returned from empty braces and there is no object to name, so
// the body ends in a second call that does not return. It is there for the compiler; pending has
// already stopped the process.
W PrinterState& printer_state() { pending("printer_state"); std::abort(); }
W int16_t map_io_error(int16_t function_code, int errno_value, int dos_error) { pending("map_io_error"); return {}; }
// The text is not const here, unlike the keys of index_insert and index_delete, so callers have to
// pass a writable buffer.
W int32_t index_search(uint8_t* text, int16_t prefix, int16_t mode, int16_t index_handle) { pending("index_search"); return {}; }
W int16_t index_insert(const uint8_t* key, int16_t index_handle) { pending("index_insert"); return {}; }
W int16_t index_delete(const uint8_t* key, int16_t index_handle) { pending("index_delete"); return {}; }
W int16_t update_keys(int32_t record, int16_t data_handle, int16_t key_number, int16_t direction) { pending("update_keys"); return {}; }
W int16_t show_message(int16_t context, int16_t number, const char* text) { pending("show_message"); return {}; }
W int16_t wait_for_return() { pending("wait_for_return"); return {}; }
W void format_message_line(int16_t context, int16_t number, uint8_t* record, int16_t handle, const char* text) { pending("format_message_line"); }
W void load_preloaded_messages() { pending("load_preloaded_messages"); }
W bool preloaded_messages_loaded() { pending("preloaded_messages_loaded"); return {}; }
// Starts at 0 and keeps what is written to it, so the modules that share it work on one object
// even without the real definition.
W uint8_t message_hold{};
W bool message_line_shown{};
W void reset_messages_for_tests() { pending("reset_messages_for_tests"); }
// region_lock asks for its 72-byte record here only under types 6, 7, 8, 9 and 23; under type 5 or
// 19 it never gets to this call. It turns a null result into EDEADLOCK, a path the stub cannot
// exercise because it returns nothing at all.
W void* pool_alloc(uint16_t size) { pending("pool_alloc"); return nullptr; }
// remove_entry calls this only for an entry that has a pool record, so locks under the other types
// are dropped without it.
W void pool_free(void* pointer) { pending("pool_free"); }
W uint16_t pool_block_size(const void* pointer) { pending("pool_block_size"); return {}; }
// Must come after release_all_locks, as in close_program_files: removing a lock entry frees its
// record, which has to be a valid block still.
W void pool_reset() { pending("pool_reset"); }
// Needs no return statement: pending is itself noreturn, which keeps the promise made to callers.
W [[noreturn]] void out_of_memory(int16_t site, uint16_t size) { pending("out_of_memory"); }
W void* pool_alloc_or_die(uint16_t size, int16_t site) { pending("pool_alloc_or_die"); return nullptr; }
W int16_t record_is_live(int32_t record, int16_t handle) { pending("record_is_live"); return {}; }
W int16_t lock_record(int32_t record, int16_t handle) { pending("lock_record"); return {}; }
W int16_t unlock_record(int32_t record, int16_t handle) { pending("unlock_record"); return {}; }
W int16_t lock_header(int16_t handle) { pending("lock_header"); return {}; }
W int16_t read_header(RecordHeader* header, int16_t handle) { pending("read_header"); return {}; }
W int16_t write_header(RecordHeader* header, int16_t handle) { pending("write_header"); return {}; }
W int32_t find_free_slot(const RecordHeader* header, int16_t handle) { pending("find_free_slot"); return {}; }
W int16_t record_op(int16_t part, int32_t* record, int16_t handle, char operation) { pending("record_op"); return {}; }
W int16_t report_record_error(int16_t result, int16_t handle) { pending("report_record_error"); return {}; }
// Shares its parameter list with search_sorted_first, so the printed name is the only sign of
// which of the two was reached.
W int32_t search_sorted(int32_t low, int32_t high, const void* key, int16_t key_length, void* buffer, int16_t record_length, int16_t key_offset, int16_t handle, int16_t context, int16_t not_found) { pending("search_sorted"); return {}; }
W int32_t search_sorted_first(int32_t low, int32_t high, const void* key, int16_t key_length, void* buffer, int16_t record_length, int16_t key_offset, int16_t handle, int16_t context, int16_t not_found) { pending("search_sorted_first"); return {}; }
W int16_t region_lock(int16_t handle, int32_t offset, int16_t length) { pending("region_lock"); return {}; }
// The definition in region_lock.cpp takes the place of this one when both are linked.
// release_all_locks depends on it to remove each entry and release the system's lock together.
W int16_t region_unlock(int16_t handle, int32_t offset, int16_t length) { pending("region_unlock"); return {}; }
// The two record seams call this at different points: close_program_files after the handles are
// closed, release_files before.
W void release_all_locks() { pending("release_all_locks"); }
W void clear_lock_table() { pending("clear_lock_table"); }
// The real function counts entries, not slots: with slots 0 and 2 in use and slot 1 freed it gives
// 2, although the table's end is 3.
W int lock_table_count() { pending("lock_table_count"); return {}; }
// The real pause draws from 200 microseconds up to a ceiling that doubles with each attempt: 200,
// 400, 800, 1600, then 2000, where 3200 is cut. The first pause is therefore exactly 200.
W void retry_pause() { pending("retry_pause"); }
W void validate_date() { pending("validate_date"); }
W void validate_date_text(char* text) { pending("validate_date_text"); }
W int32_t date_serial(const char* text) { pending("date_serial"); return {}; }
W void format_date(int32_t day_number, char* text) { pending("format_date"); }
W int16_t field_edit(int16_t row, int16_t col, int16_t flags, int16_t length, char* text) { pending("field_edit"); return {}; }
W int16_t format_emit(FormatSink sink, void* context, const char* format, const FormatArgs& args) { pending("format_emit"); return {}; }
W int16_t format_string_args(char* buffer, size_t capacity, const char* format, const FormatArgs& args) { pending("format_string_args"); return {}; }
W int16_t screen_printf_args(const char* format, const FormatArgs& args) { pending("screen_printf_args"); return {}; }
W int16_t screen_print_at_args(int16_t row, int16_t col, int16_t flags, const char* format, const FormatArgs& args) { pending("screen_print_at_args"); return {}; }
W int16_t format_double(double value, char* buffer, int16_t precision, int16_t style) { pending("format_double"); return {}; }
W int16_t help_show(int16_t program, int16_t section, char letter, int16_t number) { pending("help_show"); return {}; }
// Takes a pointer to whole rows of kMessageLineLength characters. The row length is part of the
// type, so an array with rows of another width does not compile.
W int16_t message_window(int16_t count, int16_t flags, char (*lines)[kMessageLineLength]) { pending("message_window"); return {}; }
W int16_t confirm() { pending("confirm"); return {}; }
// Returns nothing, so a result can reach the caller only by overwriting *value; pass a copy where
// the unrounded number is still needed.
W void round_decimal(double* value, int16_t places, char mode) { pending("round_decimal"); }
W void format_amount(double value, char* text, int16_t width, uint8_t decimals, char mode) { pending("format_amount"); }
W void format_short(int16_t value, char* text, int16_t width, uint8_t flags) { pending("format_short"); }
W void format_long(int32_t value, char* text, int16_t width, uint8_t flags) { pending("format_long"); }
// The result pointer is untyped, so the compiler cannot check that the caller's object fits the
// type character passed with it.
W int16_t parse_number(const char* text, void* result, char type) { pending("parse_number"); return {}; }
W int16_t in_range(const char* low, const char* text, const char* high) { pending("in_range"); return {}; }
W void format_field_value(const FieldValue& v, char* text, int16_t width, uint8_t decimals, char rounding, char display, int16_t print_mode) { pending("format_field_value"); }
W int16_t accept_field(int16_t screen, char* text) { pending("accept_field"); return {}; }
W int16_t check_rule(int16_t screen, char* text) { pending("check_rule"); return {}; }
W int16_t advance_field(int16_t screen, int16_t* count) { pending("advance_field"); return {}; }
W void last_field(int16_t screen) { pending("last_field"); }
// Null until something assigns it, so it has to be set before a field is reached through it.
W ScreenItem* current_field{};
W LayoutControl& screen_layout() { pending("screen_layout"); std::abort(); }
W void reset_screen_layout() { pending("reset_screen_layout"); }
W int16_t load_screen_formats() { pending("load_screen_formats"); return {}; }
W int16_t bind_value(char kind, int16_t screen, int16_t number, void* pointer) { pending("bind_value"); return {}; }
W void* value_pointer(char kind, int16_t screen, int16_t number) { pending("value_pointer"); return nullptr; }
W ScreenItem* find_item(int16_t screen, int16_t type) { pending("find_item"); return nullptr; }
W ScreenItem* first_field(int16_t screen, int16_t occurrence, int16_t* shift_row, int16_t* shift_col) { pending("first_field"); return nullptr; }
W void paint_screen(int16_t screen) { pending("paint_screen"); }
W void show_fields(int16_t screen, int16_t occurrence) { pending("show_fields"); }
W int16_t show_field(ScreenItem* item, int16_t row, int16_t col) { pending("show_field"); return {}; }
W void clear_fields(int16_t screen, int16_t occurrence) { pending("clear_fields"); }
W void clear_screen_area(int16_t screen) { pending("clear_screen_area"); }
W int16_t set_field_limits(int16_t screen, int16_t number, const char* low, const char* high) { pending("set_field_limits"); return {}; }
W void set_decimal_places(const uint8_t* table) { pending("set_decimal_places"); }
W ScreenState& screen_state() { pending("screen_state"); std::abort(); }
W uint16_t* static_shadow() { pending("static_shadow"); return nullptr; }
W void select_screen_driver() { pending("select_screen_driver"); }
W bool display_memory_present(uint16_t segment) { pending("display_memory_present"); return {}; }
W void screen_goto(int16_t row, int16_t col) { pending("screen_goto"); }
W void screen_set_attr(int16_t flags) { pending("screen_set_attr"); }
W void screen_use_attr(int16_t flags) { pending("screen_use_attr"); }
W void screen_putc(int ch) { pending("screen_putc"); }
W void screen_flush() { pending("screen_flush"); }
W void screen_clear_line(int16_t row) { pending("screen_clear_line"); }
W void screen_reset() { pending("screen_reset"); }
W void init_window_stack() { pending("init_window_stack"); }
W void release_window_buffers() { pending("release_window_buffers"); }
W int16_t window_open(int16_t top, int16_t left, int16_t height, int16_t width, int16_t flags) { pending("window_open"); return {}; }
W int16_t window_close() { pending("window_close"); return {}; }
W int16_t window_repaint(int16_t row1, int16_t col1, int16_t row2, int16_t col2, int16_t flags) { pending("window_repaint"); return {}; }
W int16_t key_get(int16_t mode) { pending("key_get"); return {}; }
W int16_t key_read() { pending("key_read"); return {}; }
W void key_discard_pending() { pending("key_discard_pending"); }
W uint8_t input_char() { pending("input_char"); return {}; }
W uint8_t box_char(int which) { pending("box_char"); return {}; }
W uint8_t display_mode() { pending("display_mode"); return {}; }
W void reset_screen_for_tests() { pending("reset_screen_for_tests"); }
// Value-initialised, so its members start at zero unless AppState itself gives them other
// defaults.
W AppState app{};
W char* working_date() { pending("working_date"); return nullptr; }
// One byte longer than kScratchLength to leave room for the terminator; it starts as an empty
// text.
W char scratch_text[kScratchLength + 1]{};
W void reset_app_state() { pending("reset_app_state"); }
W int16_t program_start() { pending("program_start"); return {}; }
W int16_t set_date_from_system() { pending("set_date_from_system"); return {}; }
W int16_t enter_new_date() { pending("enter_new_date"); return {}; }
W int16_t enter_new_company() { pending("enter_new_company"); return {}; }
W int16_t check_authorization(const char* application, const char* company, int16_t n) { pending("check_authorization"); return {}; }
W int16_t load_company_record(const char* application, const char* company) { pending("load_company_record"); return {}; }
W void company_file_name(char* name, const char* application, const char* company) { pending("company_file_name"); }
// Plain data, unrelated to the pending function above: 80 zero bytes, an empty text with room for
// 79 characters and a terminator.
W char pending_request[80]{};
// The last parameter has the same name as the function own_overlay_name and hides it inside this
// body.
W [[noreturn]] void run_dispatcher(int argc, char** argv, const char* own_overlay_name) { pending("run_dispatcher"); }
W void dispatch_request(const char* name, int16_t* status) { pending("dispatch_request"); }
W int16_t find_program(const char* key) { pending("find_program"); return {}; }
W int16_t chain_overlay(const char* name, const char* overlay_id) { pending("chain_overlay"); return {}; }
W [[noreturn]] void request_program(char* name) { pending("request_program"); }
W [[noreturn]] void return_to_shell() { pending("return_to_shell"); }
W [[noreturn]] void end_program() { pending("end_program"); }
W int16_t locate_program_directory(const char* application, int16_t number, char* prefix) { pending("locate_program_directory"); return {}; }
W void fall_back_to_module_menu(char* prefix, const char* application, int16_t number) { pending("fall_back_to_module_menu"); }
W const char* own_overlay_name() { pending("own_overlay_name"); return nullptr; }
W int16_t select_menu(const char* const* items, int16_t count, int16_t mode) { pending("select_menu"); return {}; }
W int16_t select_program_help() { pending("select_program_help"); return {}; }
W void module_menu() { pending("module_menu"); }
W int16_t highest_printer_number{};
W int16_t station_number() { pending("station_number"); return {}; }
W void startup_checks() { pending("startup_checks"); }
W bool startup_done() { pending("startup_done"); return {}; }
W int16_t detect_os_type() { pending("detect_os_type"); return {}; }
W void check_directory_variable(const char* name) { pending("check_directory_variable"); }
W int16_t probe_directory(const char* directory) { pending("probe_directory"); return {}; }
W void release_station_state() { pending("release_station_state"); }
// While this is a stub, a fatal end goes through abort, so no atexit handlers or static
// destructors run.
W [[noreturn]] void fatal_exit(int signal_number) { pending("fatal_exit"); }
W void abort_prompt(bool on_screen) { pending("abort_prompt"); }
W void console_print_args(const char* format, const FormatArgs& args) { pending("console_print_args"); }
// Zero bytes here agree with station_loaded starting false: no record has been read yet.
W uint8_t station_record[kStationRecordLength]{};
W bool station_loaded{};
W int16_t load_station_record() { pending("load_station_record"); return {}; }
W [[noreturn]] void run_utility_program_2(int16_t result) { pending("run_utility_program_2"); }
W int16_t station_company(const char* application, char* company) { pending("station_company"); return {}; }
W int16_t set_station_company(const char* application, const char* company) { pending("set_station_company"); return {}; }
// The definition in system_table.cpp empties the directory text before anything else; this one
// ends the process with the caller's buffer untouched.
W int16_t path_entry(int16_t index, char* directory) { pending("path_entry"); return {}; }
