// DOS file handles on Linux: the only room that opens, reads, writes and locks files.
// Handles 0..19 are numbered as on DOS (0, 1, 2 standard, 3 auxiliary, 4 printer; a new
// handle is the lowest free number; a 21st open fails like EMFILE). Every call keeps the
// errno and a DOS-style extended error of its failure for the file services' error mapping.
//
// Invariants:
//  (1) Sharing: a deny-none open holds an OFD read lock on the sentinel byte kSentinel,
//      a deny-all open a write lock; a conflicting open fails with EACCES (DOS error 5).
//  (2) Create and delete never truncate or remove a file another open file holds:
//      create opens without truncating, takes the deny-all sentinel, then truncates.
//  (3) Region locks are OFD write locks, never waiting; closing another descriptor of the
//      same file keeps them.
//  (4) Before each read and write the handle's range is checked against other open files'
//      locks (F_OFD_GETLK); a conflict fails the call with EACCES, as DOS's mandatory locks.
//  (5) Each handle keeps its own file position; reads and writes use pread/pwrite, so a
//      record transfer costs the lock check and the transfer, two system calls.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

constexpr int kHandleCount = 20;
constexpr int16_t kAuxHandle = 3;
constexpr int16_t kPrinterHandle = 4;
constexpr int64_t kSentinel = int64_t{1} << 62;

enum class Share : uint8_t { deny_none, deny_all };

// The name as the file system sees it: the file's own name (after the last '/') upper-cased,
// the directory part as given.
std::string host_file_name(const char* name);

// Creates (or truncates) the file and opens it deny-all read/write (DOS create).
// Gives the handle, or -1 with the error kept.
int16_t dos_create(const char* name);
// Opens an existing file read/write with the sharing mode. Gives the handle or -1.
int16_t dos_open(const char* name, Share share);
// Opens a device or a file for output only (printers). Gives the handle or -1.
int16_t dos_open_device(const char* path);
// Attaches a file descriptor the caller already has (a printer pipe) to the lowest free handle.
int16_t dos_attach(int fd, int child_pid);
// Gives 0 or -1 (EBADF for a handle that is not open).
int16_t dos_close(int16_t handle);
// Removes the file unless another open file holds it (EACCES). Gives 0 or -1.
int16_t dos_delete(const char* name);
// Transfer at the handle's position, which then advances. Give the bytes moved or -1.
int32_t dos_read(int16_t handle, void* buffer, uint32_t length);
int32_t dos_write(int16_t handle, const void* buffer, uint32_t length);
// Moves the position: whence 0 from the start, 1 from the current position, 2 from the end.
// Gives the new position or -1.
int64_t dos_seek(int16_t handle, int64_t offset, int whence);
// Region lock and unlock of [offset, offset + length) at once, never waiting. Give 0 or -1
// (EACCES when another open file holds an overlapping lock).
int16_t dos_lock(int16_t handle, int64_t offset, int64_t length);
int16_t dos_unlock(int16_t handle, int64_t offset, int64_t length);
// True when the handle is open.
bool dos_handle_open(int16_t handle);
// The host descriptor behind a handle, -1 when none (tests and the console only).
int dos_host_fd(int16_t handle);

// The last failure: errno of the failed call and the DOS extended error that DOS would give.
int last_errno();
int last_dos_error();
void set_last_error(int errno_value, int dos_error);
void clear_last_error();

// Fault injection for tests: the nth following call of the kind (1 = the next) fails with
// errno_value; 0 disables.
enum class Fault : uint8_t { read, write, open, create, lock, count };
void inject_fault(Fault kind, int nth, int errno_value);

// Closes every handle above 4 and forgets them (tests; the file services close through 3).
void reset_handles_for_tests();

}  // namespace platform
