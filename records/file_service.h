// The numbered file services: every file and printer access of the system. Names are
// upper-cased, sharing comes from one mode word, records are addressed by number and length,
// locks and printers follow the operating-system type, and every failure becomes one of the
// result codes below (shown through the message file by the callers).
#pragma once
#include <cstdint>

enum FileResult : int16_t {
  FS_OK = 0,
  FS_NOT_FOUND = 1,
  FS_EXISTS = 2,
  FS_DISK_FULL = 4,
  FS_SHORT = 5,          // fewer bytes than the record length (end of file, no record)
  FS_LOCKED = 6,         // record region locked by another station
  FS_DENIED = 7,         // access denied / file in use by another station
  FS_BAD_PATH = 9,       // invalid drive, path or printer; printer failed to open
  FS_PRINTER_REFUSED = 10,
  FS_UNCLASSIFIED = 11,
  FS_BAD_HANDLE = 12,
  FS_TOO_MANY = 13,
  FS_BAD_CODE = -1,
  FS_NO_PRINTER = -10,
};

enum FileServiceCode : int16_t {
  SVC_CREATE = 0, SVC_DELETE = 1, SVC_OPEN = 2, SVC_CLOSE = 3, SVC_READ = 4, SVC_WRITE = 5,
  SVC_LOCK = 6, SVC_UNLOCK = 7, SVC_PRINTER_SELECT = 8, SVC_PRINTER_CLOSE = 9,
  SVC_STATION = 10, SVC_PRINT = 11, SVC_RESERVED = 12, SVC_SEEK = 13, SVC_DATE_TIME = 14,
};

// Open mode word: 0 shared, any other value exclusive; bit value 2 positions at the end.
// For create, mode 0 also means the file must not exist yet.

// Services 0, 1 and 2 upper-case the name in place after its last '/'; a null name gives 9.
// Service 0. Gives 0 and the handle, or a result code (2 for mode 0 on an existing file).
int16_t fs_create(char* name, int16_t mode, int16_t* handle);
// Service 1.
int16_t fs_delete(char* name);
// Service 2.
int16_t fs_open(char* name, int16_t mode, int16_t* handle);
// Service 3. Handles 0, 1, 2 and 4 give 0 without closing.
int16_t fs_close(int16_t handle);
// Services 4 and 5: record n at n x length; a negative record number means the current
// position. Give 0, 5 (short transfer, reading 0 bytes included) or a result code.
int16_t fs_read(void* buffer, int32_t record, int16_t length, int16_t handle);
int16_t fs_write(const void* buffer, int32_t record, int16_t length, int16_t handle);
// Service 4 without the lock guard, for a look the caller settles under a lock of its own.
int16_t fs_peek(void* buffer, int32_t record, int16_t length, int16_t handle);
// Services 6 and 7 over [record x length, + length).
int16_t fs_lock(int32_t record, int16_t length, int16_t handle);
int16_t fs_unlock(int32_t record, int16_t length, int16_t handle);
// Service 6 in one system call, for a caller that tries again itself: a region another
// station holds, if only by a transfer's read guard, gives 6 at once.
int16_t fs_try_lock(int32_t record, int16_t length, int16_t handle);
// Declares that every station locks the file only over [record x length, + length), as a
// key index is locked only at its header: transfers elsewhere go without the lock guard.
void fs_confine_locks(int32_t record, int16_t length, int16_t handle);
// Declares that no station ever locks the file, as for the files only read at run time
// (dictionary, message file, help files, screen formats, path table): its transfers go
// without the lock guard.
void fs_declare_unlocked(int16_t handle);
// Service 8: number 0 chooses the default and may be rewritten to 1. Gives 0, 9 or 10.
int16_t fs_printer_select(int16_t* number);
// Service 9.
int16_t fs_printer_close();
// Service 10.
int16_t fs_station();
// Service 11: gives 0, -10 when no printer could be opened, or 5 when the printer took
// fewer bytes than given.
int16_t fs_print(const void* buffer, int16_t length);
// Service 13: gives 0 or 11 (without a console report).
int16_t fs_seek(int16_t handle, int32_t offset);
// Service 14: date as MM/DD/YY (before 2000) or MM.DD.YY, time as HH:MM; buffers of 9 and 6.
int16_t fs_date_time(char* date, char* time);

// The dispatcher: runs the start-up checks when they have not run, then the service of the
// code with the arguments above in order. A code outside 0..14 (or 12) gives -1.
struct FileServiceArgs {
  char* name = nullptr;
  int16_t mode = 0;
  int16_t* handle_out = nullptr;
  int16_t handle = -1;
  void* buffer = nullptr;
  int32_t record = 0;
  int32_t offset = 0;        // service 13
  int16_t length = 0;
  int16_t* number = nullptr;
  char* date = nullptr;
  char* time = nullptr;
};
int16_t file_service(int16_t code, const FileServiceArgs& args);

// The mode of the last create or open.
int16_t last_open_mode();

// Printer state.
struct PrinterState {
  int16_t handle = -1;       // -1 when no printer is open
  int16_t number = 0;        // 0 .. highest printer number
  char device[21] = {};      // "LPT%d", "COM%d", "PRN"
  int16_t index = 0;         // number - 1
};
PrinterState& printer_state();

// Maps a failed call's errno and DOS error by the tables of the function code; an
// unclassified failure is reported on the console ("Unknown Error...", then a wait for a
// key at "Touch RTN:") and gives 11. While the process holds a header lock the report waits
// until the last one is released (show_unknown_error), so that the update in hand ends and
// gives its locks back first. The first table is by errno condition (ENOENT, EACCES, ...),
// the second by DOS error; a function code outside 0..7 gives 11 without the report. Cold:
// called on failures only, so that the callers' paths of success are laid out together.
[[gnu::cold]] int16_t map_io_error(int16_t function_code, int errno_value, int dos_error);
// Shows the report of an unclassified failure kept back, if there is one (the release of the
// last header lock calls it).
void show_unknown_error();
// From now on the report waits for no key (a command-line tool, whose input may be closed:
// there, end of input at the prompt would end the process as if it had succeeded).
void unknown_errors_without_key();

// Forgets the last open mode and the printer state (tests).
void reset_file_services_for_tests();
