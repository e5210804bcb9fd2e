// Fixed-length record files: record n at n x record length, record 0 the header.
//
// Header, record 0 (all integers big-endian):
//   offset size
//      0    4   next_free   record number where the search for a free slot starts
//      4    4   in_use      records in use
//      8    4   capacity    highest record number the file may hold
//     12    4   last_used   highest record number in use
// A record whose first six bytes are 255 is a free slot.
// While an add, a delete or a write that changes keys is under way, next_free holds the mark
// -(2 n + w): n the slot, w 1 when it held a record before (delete, write), 0 when it was free
// (add); the other counts are those before the operation. A header found marked was left by a
// station stopped in the operation (killed, or failing to write); its next holder settles it:
// an add is undone, a delete or write completed or undone as the slot's bytes show. Readers
// of the counts alone (in_use, last_used) are not misled by a mark.
// On a busy file (the station waited for the header now or a moment ago) an add gives the
// header back before it enters the record's keys, so that the stations' adds overlap: it
// names the slot in its process's entry beside the file (adds_under_way.h) before the header
// counts the record, and clears the entry once the keys are in. The next holder of the header
// undoes an add its entry names when the entry's process is gone.
//
// Invariants:
//  (1) The header changes only under the header's region lock, read fresh after locking
//      and written back before the lock is released.
//  (2) A slot is written only after its region lock is held (find_free_slot, or the caller
//      of add_record_at, took it), so two stations never take the same slot; an add holds it
//      until its keys are in. A free slot an entry names is not taken.
//  (3) Every live record's keys are in each of the file's key indexes, and no other keys,
//      except while an operation marked in the header, or an add an entry names, is under way
//      on that record.
//  (4) An add, a delete and a write that changes keys mark the header before their first
//      change and clear the mark with their last write, the header's; their changes lie
//      wholly between the two, so a station stopped in one leaves the mark, and the next
//      holder of the header lock settles the operation before it does anything else. An add
//      that gives the header back early names its slot in its entry before that write and
//      clears the entry after its last change; the next holder of the header undoes the add
//      of an entry whose process is gone (a slot found free again: the entry is only
//      cleared), once the entry is older than a moment or at once for an operation on its
//      record.
//  (5) An operation that fails undoes what it changed and gives the header back unmarked
//      (an add that gave it back early: its entry cleared); when the undoing fails too, it
//      leaves the mark (or lets go of its entry), and the next holder settles.
//  (6) An index key always names a record whose bytes build it, or one an operation under
//      way (marked, or named by an entry) is changing: keys are entered after the record is
//      written and removed before it is freed or rewritten.
//  (7) Record 0 is never read or written as a data record, and the free-slot search and
//      the lowering of last_used stop at record 1.
#pragma once
#include <cstdint>

struct RecordHeader {
  int32_t next_free;
  int32_t in_use;
  int32_t capacity;
  int32_t last_used;
};
enum RecordHeaderOffset : int {
  HDR_NEXT_FREE = 0, HDR_IN_USE = 4, HDR_CAPACITY = 8, HDR_LAST_USED = 12,
};
constexpr int kRecordHeaderLength = 16;
// The header's 16 bytes as values, and back.
RecordHeader decode_record_header(const uint8_t* bytes);
void encode_record_header(const RecordHeader& header, uint8_t* bytes);

enum RecordResult : int16_t {
  REC_SLOT_IN_USE = 14,   // from record_is_live
  REC_FULL = 31,          // file full or no free slot
  REC_NOT_ON_FILE = 33,   // a write of a record that an add cut short had left: it is undone
  REC_BAD_NUMBER = 34,
  REC_NO_BUFFER_AD = 35,  // no record buffer for the part (add, delete; also no descriptor)
  REC_NO_BUFFER_RW = 36,  // no record buffer for the part (read, write)
};

// True when a record starts with the free-slot mark: its first six bytes (all the bytes of a
// shorter record) are 255.
bool is_free_mark(const uint8_t* bytes, int record_length);
// 0 when the slot is free, 14 when in use, or the result of the seek or read (5 past the
// end of the file, 6 while another station holds the record); 12 when the handle is not
// an open file of the open-file table.
int16_t record_is_live(int32_t record, int16_t handle);
// Whether the slot holds the free mark, looked at without the lock check: a free slot that
// another station holds for an add under way stays free until the add is done. False also
// when the slot cannot be read.
bool slot_is_free(int32_t record, int16_t handle);
// File services 6 and 7 over one record of the file's record length. 0, 6 or a result.
int16_t lock_record(int32_t record, int16_t handle);
int16_t unlock_record(int32_t record, int16_t handle);
// File service 6 over a region another station holds only for one update (a file's
// header), repeated while the result is 6: after naps of a few microseconds for 300 us, then
// with the processor yielded between attempts up to 10 ms, then after sleeps that grow to
// 1 ms (a bounded back-off: a long holder costs its waiters no processor). Gives 0 or the
// first other result; *waited (when given) tells whether the first attempt met the lock.
int16_t lock_briefly_held(int32_t record, int16_t length, int16_t handle, bool* waited = nullptr);
// lock_briefly_held over record 0 at the file's record length; 12 for a handle that is not
// an open file of the open-file table.
int16_t lock_header(int16_t handle, bool* waited = nullptr);
// Reads and converts the 16 header bytes; a failure is shown with context 72.
int16_t read_header(RecordHeader* header, int16_t handle);
// Writes the 16 header bytes (big-endian; *header is left as it is) and, when that
// succeeded, releases the header lock. A failure is reported (context 58) and given.
int16_t write_header(RecordHeader* header, int16_t handle);
// A free slot, already locked, or the negated result code: -31 (reported) when a full
// cycle from next_free over 1..capacity finds none. Slots locked by other stations are
// skipped, and the search cycles again (after a pause) while there were such slots.
int32_t find_free_slot(const RecordHeader* header, int16_t handle);
// The record operations on record part 1 (header) or 2 (data) of an open file:
//  'A' add the part's buffer into a free slot (written back to *record) and enter its keys,
//      under the header's mark (on a busy file the keys after the header is given back, the
//      slot named beside the file); 31 when the header says the file is full (header
//      unchanged); 13 when every entry beside the file is taken by other processes;
//  'D' delete: 0 at once for a free slot; else, under the mark, the keys are removed, the
//      slot freed and the header lowered; the caller holds the record's lock and it is
//      released;
//  'G' read, waiting without limit while another station holds the record;
//  'g' read, 6 at once (without a message) while another station holds it;
//  'P' write and renew the keys whose components changed (under the mark: keys first, each
//      replaced in one update of its index, then the record); 'p' write and enter every key.
// Each first settles an operation left marked in the header, and the adds dead processes left
// (which may give 6 while another station holds the record that operation left). An operation
// that gives a failure has changed nothing, or has left the mark (an add: its entry) for the
// next holder, which undoes it; one that gives 0 is done, for every later reader (the next
// holder of the header puts right what a failing disk kept it from writing last: the header's
// counts). Gives 0 or a result code: 34 for a data-part record number below 1 (nothing
// touched), 35 or 36 when the file has no buffer for the part, 12 for a handle that is not
// open, 33 for a write of a record that the settling undid, or the failure of a service or of
// the key upkeep. Any other letter gives 0.
int16_t record_op(int16_t part, int32_t* record, int16_t handle, char operation);
// The add of a numbered file, whose records stand at numbers the operator chooses: writes the
// part's buffer into the free slot `record`, which the caller holds locked, enters its keys
// and counts it in the header, as 'A' does. Gives 0 or a result code as 'A'.
int16_t add_record_at(int16_t part, int32_t record, int16_t handle);
// Takes and gives back the header, settling an operation a stopped station left marked and
// every add a dead process left, however young (the administration tool and the trials, which
// want the files as the next station would see them). Gives 0 or the failure.
int16_t settle_header(int16_t handle);
// From now on every add gives the header back before it enters its keys, as on a busy file
// (the trials of that way; false: only on a busy file).
void give_headers_back_early_for_tests(bool early);
// Shows the result with context 58 and the file's name unless messages are held; gives it.
// Cold: called on failures only, so that the callers' paths of success are laid out together.
[[gnu::cold]] int16_t report_record_error(int16_t result, int16_t handle);
// Binary search over records low..high of a file kept in key order. Gives the record found
// (left in the buffer), 0 when not found (message `not_found` with `context` unless 0), or
// the negated result of a failed read.
int32_t search_sorted(int32_t low, int32_t high, const void* key, int16_t key_length,
                      void* buffer, int16_t record_length, int16_t key_offset, int16_t handle,
                      int16_t context, int16_t not_found);
// The same, giving the lowest-numbered record with the key.
int32_t search_sorted_first(int32_t low, int32_t high, const void* key, int16_t key_length,
                            void* buffer, int16_t record_length, int16_t key_offset,
                            int16_t handle, int16_t context, int16_t not_found);
