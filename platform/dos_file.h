// DOS file handles on Linux: the only room that opens, reads, writes and locks files.
// Handles 0..19 are numbered as on DOS (0, 1, 2 standard, 3 auxiliary, 4 printer; a new
// handle is the lowest free number; a 21st open fails like EMFILE). Every failing call keeps
// the errno and a DOS-style extended error for the file services' error mapping (ENOENT 2,
// ENOTDIR 3, EMFILE 4, EACCES 5, EBADF 6, a region another open file holds 33). Handles 0..2
// are the process's standard descriptors; 3 is a sink that reads as empty; 4 connects to the
// PRN printer on its first write. Every descriptor is opened close-on-exec.
//
// Invariants:
//  (1) Sharing: a deny-none open holds an OFD read lock on the sentinel byte kSentinel,
//      a deny-all open a write lock; a conflicting open fails with EACCES (DOS error 5).
//  (2) Create and delete never truncate or remove a file another open file holds:
//      create opens without truncating, takes the deny-all sentinel, then truncates.
//  (3) Region locks are OFD write locks, never waiting; closing another descriptor of the
//      same file keeps them.
//  (4) A read or write of a range that the handle's own locks do not cover is guarded by a
//      real lock for the length of the transfer: a read lock for a read, a write lock for a
//      write, over the pieces the handle does not hold, on a second open file description
//      of the file (opened at the first guarded transfer), so the handle's own locks stay
//      untouched. While another open file holds any of the range the call fails with
//      EACCES, as DOS's mandatory locks; while the guard is held nobody can lock the range,
//      so no transfer ever meets a record half-written under another station's lock. A
//      range wholly inside a region the handle holds needs no guard: that lock excludes
//      every other. Nor does a range outside the area a file's locks are declared confined
//      to (dos_confine_locks). A lock meeting only another's read guard waits it out.
//  (5) The handle keeps the regions its locks and unlocks leave held, exactly; closing it
//      forgets them. A lock or unlock the set has no room to follow (64 separate regions
//      of one handle) is refused (EDEADLK, DOS error 36).
//  (6) A handle opened deny-all (dos_create, dos_open with Share::deny_all) is the file's
//      only open file: its transfers need no guard and its locks and unlocks no system call
//      (the held set follows them all the same).
//  (7) Each handle keeps its own file position; reads and writes use pread/pwrite, so a
//      guarded transfer costs three system calls (guard, transfer, release), and one
//      inside a region the handle holds or on a handle opened deny-all.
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

// dos_create, dos_open and dos_delete take the name through host_file_name.

// Creates (or truncates) the file and opens it deny-all read/write (DOS create).
// Gives the handle, or -1 with the error kept: EACCES when another open file holds it
// (the file is left untouched), EMFILE when no handle is free, the open's error otherwise.
int16_t dos_create(const char* name);
// Opens an existing file read/write with the sharing mode. Gives the handle or -1: EACCES
// on a sharing conflict, ENOENT for a missing file, EMFILE when no handle is free.
int16_t dos_open(const char* name, Share share);
// Opens a device or a file for output only, appending and creating it when missing (the
// path is used as given). Gives the handle or -1.
int16_t dos_open_device(const char* path);
// Attaches an output descriptor the caller already has (a printer pipe) to the lowest free
// handle; closing the handle closes it and waits for child_pid (when above 0). Gives the
// handle, or -1 with EMFILE (the caller keeps the descriptor then).
int16_t dos_attach(int fd, int child_pid);
// Gives 0 or -1 (EBADF for a handle that is not open). Closing 0, 1 or 2 frees the handle
// but leaves the standard descriptor to the console.
int16_t dos_close(int16_t handle);
// Removes the file unless another open file holds it (EACCES, the file stays). Gives 0 or
// -1 (ENOENT for a missing file).
int16_t dos_delete(const char* name);
// Transfer at the handle's position, which then advances. Give the bytes moved or -1
// (EACCES with DOS error 33 when another open file holds a lock over the range). A data
// file's transfer is guarded as invariant (4) says; a length of 0 moves nothing.
int32_t dos_read(int16_t handle, void* buffer, uint32_t length);
int32_t dos_write(int16_t handle, const void* buffer, uint32_t length);
// dos_read without the guard, for a look whose answer the caller settles under a lock of
// its own: a slot seen free is taken only once locked.
int32_t dos_peek(int16_t handle, void* buffer, uint32_t length);
// Moves the position: whence 0 from the start, 1 from the current position, 2 from the end.
// Gives the new position or -1 (EINVAL before the start). Devices stay at 0.
int64_t dos_seek(int16_t handle, int64_t offset, int whence);
// dos_seek to `offset` from the start, then dos_read (`checked`) or dos_peek, or dos_write,
// in one call: counted and faulted as the seek and the transfer, in that order, and giving
// -1 as either would (the transfer not tried when the seek failed). A record transfer's
// whole path into the platform.
int32_t dos_read_at(int16_t handle, int64_t offset, void* buffer, uint32_t length, bool checked);
int32_t dos_write_at(int16_t handle, int64_t offset, const void* buffer, uint32_t length);
// Region lock and unlock of [offset, offset + length) at once, never waiting, one system
// call each (none on a handle opened deny-all). Give 0 or -1 (EACCES with DOS error 33 when
// another open file holds an overlapping lock; EINVAL for a handle that is no data file;
// EDEADLK as invariant (5) says). A lock the handle already holds is granted again; a
// length of 0 locks nothing.
int16_t dos_lock(int16_t handle, int64_t offset, int64_t length);
int16_t dos_unlock(int16_t handle, int64_t offset, int64_t length);
// dos_lock in one system call for a caller that tries again itself (a header lock): a
// region another open file holds, if only by a transfer's read guard, is refused at once.
int16_t dos_try_lock(int16_t handle, int64_t offset, int64_t length);
// Declares that every process locks the handle's file only within [offset, offset +
// length), as the key index files are locked only at their header (whose lock every
// reader and writer of their nodes holds), or, with a length of 0, nowhere, as the files
// that are only read at run time (dictionary, messages, help, screen formats): a transfer
// wholly outside that area cannot meet a lock and goes without the guard. A lock this
// handle takes outside the area ends the declaration. Gives 0 or -1 (EINVAL for a handle
// that is no data file or a negative offset or length).
int16_t dos_confine_locks(int16_t handle, int64_t offset, int64_t length);
// True when the handle is open.
bool dos_handle_open(int16_t handle);

// The side page of a data file opened by dos_open or dos_create: the file "<its host name>.ADDS"
// beside it, created when missing (zero, with the data file's permissions) and given `length`
// bytes, which every process changing the data file reads and writes at offsets. Its writes
// are seen by every reader at once, also on another host: on a file system that hosts share
// (NFS, SMB, ...) the page is transferred directly, past the host's cache. Opened once per
// handle; dos_close closes it and drops its locks. dos_create and dos_delete remove it with
// the data file, so a new file never finds an old one's page. Gives 0 or -1 with the error
// kept (EINVAL for a handle that is no data file); its open counts and faults as an open, its
// sizing as a write.
int16_t dos_side_open(int16_t handle, uint32_t length);
// Reads or writes `length` bytes at `offset` of the handle's side page (counted and faulted
// as a read or a write). Give the bytes moved or -1 (EINVAL before dos_side_open).
int32_t dos_side_read(int16_t handle, uint32_t offset, void* buffer, uint32_t length);
int32_t dos_side_write(int16_t handle, uint32_t offset, const void* buffer, uint32_t length);
// An OFD write lock on byte `offset` of the handle's side page file, and its release: never
// waiting, one system call each, counted and faulted as a lock and an unlock. Give 0 or -1
// (EACCES with DOS error 33 while another open file holds the byte; EINVAL before the page
// is open).
int16_t dos_side_lock(int16_t handle, uint32_t offset);
int16_t dos_side_unlock(int16_t handle, uint32_t offset);
// The entry of the side page the handle's user keeps as its own (a number it chose, -1 for
// none), forgotten with the page when the handle closes.
int dos_side_entry(int16_t handle);
void dos_set_side_entry(int16_t handle, int entry);
// The identity of the handle's file (device and inode number), the same for every open file
// of it and unlike any other file's while it exists; 0 for a handle not open.
uint64_t dos_file_identity(int16_t handle);
// The same for the file of that name (taken through host_file_name); 0 when it is missing.
uint64_t dos_name_identity(const char* name);
// The name of the side page file of the data file of that name, as dos_open takes it.
std::string dos_side_page_name(const char* name);
// The host descriptor behind a handle, -1 when none (tests and the console only).
int dos_host_fd(int16_t handle);

// The last failure: errno of the failed call and the DOS extended error that DOS would give.
int last_errno();
int last_dos_error();
void set_last_error(int errno_value, int dos_error);
void clear_last_error();

// The fault seam: a planned failure of the nth call of a kind, once or from then on, with
// the errno chosen; the failed call does nothing and reports the errno (with its DOS error)
// as a real failure would. One fault is planned per kind at a time.
//   read    dos_read, dos_peek          write   dos_write
//   open    dos_open, dos_open_device   create  dos_create
//   lock    dos_lock, dos_try_lock      unlock  dos_unlock
//   seek    dos_seek                    close   dos_close
//   delete  dos_delete                  exec    exec_program (nothing is started)
//   clock   now (which then gives the DOS clock's start, 1980-01-01 00:00:00)
// From a test: inject_fault(kind, nth, errno, persistent), nth counted from the call of
// inject_fault (1 = the next call), 0 removing the kind's fault. From the environment, for
// whole programs (read at the first call of any kind, counted from the process start):
//   QPAY_FAULT=fault[,fault...]    fault = kind:nth[+]:error
//   kind   one of the names above
//   nth    1, 2, ...: the nth call of the kind fails; with "+" it and every later one
//   error  an errno name (ENOSPC, EIO, EFBIG, EACCES, EROFS, ...) or its decimal number
// e.g. QPAY_FAULT=write:7:ENOSPC (the 7th write fails once), QPAY_FAULT=write:7+:EIO,lock:2:EACCES
// (the 7th write and all after it, and the 2nd lock). A value of another form ends the process
// with status 2 and a line on standard error, so a mistyped plan never passes as no fault.
// QPAY_FAULT_LOG=path appends "kind nth[+] errno-name" to that file when a planned fault first
// fires, so a trial can tell when the nth call lay beyond what the program did. The variables
// pass to the programs a process starts, which count from their own start.
enum class Fault : uint8_t { read, write, open, create, lock, unlock, seek, close, remove, exec, clock, count };
void inject_fault(Fault kind, int nth, int errno_value, bool persistent = false);
// Plans the faults of a QPAY_FAULT value (replacing those of their kinds). Gives false,
// planning nothing, when the value is not of the form above.
bool inject_faults(const char* plan);
// Calls of the kind since the process started or the faults were last reset (a trial runs
// an operation once to learn how many calls of each kind it makes).
int64_t fault_calls(Fault kind);
// Removes every planned fault and zeroes the call counts (tests).
void reset_faults();

// Closes every handle above 2 and puts the table back as at process start; resets the
// faults and clears the last error (tests).
void reset_handles_for_tests();

}  // namespace platform
