// Adds under way: what lets an add of a record give its file's header back before it enters
// the record's keys, so that the adds of several stations overlap, one placing its record
// while others update the indexes.
//
// Each process that changes a data file takes an entry of the file's side page (a small file
// beside it; platform/dos_file.h) and holds the lock on the entry's first byte while it has
// the file open. An add that gives the header back early (on a busy file, record_file.h)
// writes the slot of its record into its entry before the header counts the record, and
// clears the entry once the keys are in. A process killed in between leaves
// the entry and loses the lock: the entry names an add the next holder of the header undoes
// (record_file.cpp). A process that cannot finish an add or undo it lets go of its entry for
// the same end.
//
// Side page (integers in the host's byte order; 4,096 bytes):
//   0     4   entries taken so far (a high-water mark: entries 0..this-1 are looked at),
//             raised under the lock of byte 0
//   32 + 32 e, entry e of 127:
//      0  8   the data file's identity (dos_file_identity); another file's entry is free
//      8  4   the slot of the add under way, 0 for none
//     12  4   when it was written, in milliseconds of the writing host's steady clock (on
//             another host's clock an entry is mostly old at once: it is looked at sooner)
//     16 16   reserved (0)
#pragma once
#include <cstdint>
#include <vector>

// An add another process left (or let go of), found by adds_left: its entry is locked by this
// process until adds_settled or adds_kept.
struct LeftAdd {
  int entry;
  int32_t slot;
};

// The entry of this process for the file, taken (the side page opened) when it has none.
// Gives 0, 13 when every entry is taken by other processes, or the file-service result of the
// failure (not shown).
int16_t adds_take_entry(int16_t handle);
// Writes the slot of the add under way into this process's entry (0: none). Gives 0 or the
// failure (not shown).
int16_t adds_note(int16_t handle, int32_t slot);
// Leaves the entry as it is, naming an add to be undone, to the next holder of the header:
// releases its lock and forgets it (the next change takes another).
void adds_let_go(int16_t handle);
// Reads the entries of the file's side page, for adds_left and adds_name. Gives 0 or the
// failure (not shown).
int16_t adds_read(int16_t handle);
// The next add of the entries read, after entry `after` (-1 to start), whose process is gone:
// looked at once it is kSettleAfterMs old, or at once when it is on `slot` or `every` is set.
// Gives true with *left filled and the entry locked (and read again under the lock).
bool adds_left(int16_t handle, int after, int32_t slot, bool every, LeftAdd* left);
// Whether an entry read, other than this process's, names the slot.
bool adds_name(int16_t handle, int32_t slot);
// The entry's add is settled: cleared and unlocked. Gives 0 or the clearing's failure (the
// entry is unlocked all the same).
int16_t adds_settled(int16_t handle, const LeftAdd& left);
// The entry's add could not be settled now: unlocked, left as it is.
void adds_kept(int16_t handle, const LeftAdd& left);

// The slots of the adds noted beside the data file of that name (read without locks: for the
// check of a file, which cannot tell a live process's add from a dead one's). None when the
// file has no side page or it cannot be read.
std::vector<int32_t> adds_noted_beside(const char* data_file_name);

// An add under way is looked at by another process after this long.
constexpr uint32_t kSettleAfterMs = 10;
