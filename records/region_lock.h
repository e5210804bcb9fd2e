// Region locks over byte ranges, one record at a time, never waiting; callers retry with
// retry_pause. The process keeps a 100-entry lock table for every operating-system type, so
// that it always recognises a region it already holds: a second lock of such a region is
// granted at once and adds no entry; one unlock releases it.
//
// Lock record (72 bytes): handle (2), byte offset (4), length (2), name "%s%s%02d%010ld"
// from application, company and file number of the open file and the record number.
#pragma once
#include <cstdint>

constexpr int kLockTableSize = 100;

// The bodies of file services 6 and 7: give 0, or -1 with errno EACCES (held by another
// station) or EDEADLOCK (lock table full, no pool memory).
int16_t region_lock(int16_t handle, int32_t offset, int16_t length);
int16_t region_unlock(int16_t handle, int32_t offset, int16_t length);
// Unlocks every entry of the lock table.
void release_all_locks();
// Empties the lock table without unlocking (start-up).
void clear_lock_table();
// Entries in use (tests and the checker).
int lock_table_count();
// A short real pause before a retry: a small random delay that backs off with the number
// of attempts, capped at a few milliseconds.
void retry_pause();
