// Region locks over byte ranges, one record at a time, never waiting; callers retry with
// retry_pause. The process keeps a 100-entry lock table for every operating-system type, so
// that it always recognises a region it already holds: a second lock of such a region is
// granted at once and adds no entry; one unlock releases it.
//
// Under the types of the original lock table (6, 7, 8, 9, 23) each entry keeps its lock
// record in the memory pool (72 bytes): handle (2), byte offset (4), length (2), name
// "%s%s%02d%010ld" from application, company and file number of the open file and the
// record number. Under the others the entry takes no pool memory.
#pragma once
#include <cstdint>

constexpr int kLockTableSize = 100;

// The bodies of file services 6 and 7: give 0, or -1 with the platform's last error set:
// EACCES (held by another station), EDEADLOCK (lock table full, no pool memory), or the
// system's own error (EBADF) under the types without the original lock table (5, 19, ...).
// A region of length 0 or less is nothing to lock and gives 0. A failed unlock is reported
// only under those types; unlocking a region not held gives 0. With `once` the lock is tried
// in one system call: a region another station holds only by a transfer's read guard is
// refused too, for a caller that tries again itself.
int16_t region_lock(int16_t handle, int32_t offset, int16_t length, bool once = false);
int16_t region_unlock(int16_t handle, int32_t offset, int16_t length);
// Unlocks every entry of the lock table.
void release_all_locks();
// Forgets the entries of a handle that was closed (the system dropped its locks).
void forget_handle_locks(int16_t handle);
// Empties the lock table without unlocking (start-up).
void clear_lock_table();
// Entries in use (tests and the checker).
int lock_table_count();
// Whether the process holds a region at offset 0 of a file: a file's header.
bool holds_header_lock();
// A short real pause before a retry: a small random delay that backs off with the number
// of attempts (200 us growing to at most 2 ms).
void retry_pause();
// Starts the back-off again; a successful record read calls it.
void retry_pause_reset();
