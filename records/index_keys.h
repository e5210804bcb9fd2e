// The keys of one record in its data file's key indexes, one index at a time: for the record
// operations, which order the steps and undo them (record_file.cpp), and for update_keys
// (index_file.h). A record's key for an index is its component fields' bytes (current values,
// or the saved copies: the values as last read or written) and its record number.
#pragma once
#include <cstdint>

// Entries of the data file's key table, up to the first empty one (0 or 255).
int key_count(int16_t data_handle);
// Whether entry `key` is of kind 'P' or 'S', the kinds an add or a delete keeps.
bool record_key(int16_t data_handle, int key);
// The handle of the open index file of entry `key`; when it is not open, message 12 with
// context 2 (`insert`) or 36 and -12.
int16_t key_index(int16_t data_handle, int key, bool insert);
// Whether a component of the index's key is flagged changed in the data buffer.
bool key_changed(int16_t data_handle, int16_t index_handle);

// Each gives 0 or the failure of building the key (35) or of the index operation.
// Enters the key of the current values.
int16_t enter_key(int32_t record, int16_t data_handle, int16_t index_handle);
// Removes the key of the current values (or of the saved copies); a key that is not there
// counts as removed.
int16_t remove_key(int32_t record, bool saved, int16_t data_handle, int16_t index_handle);
// Replaces the key of the saved copies by that of the current values as one update, or
// (`back`) the other way round; nothing to do when both are equal.
int16_t renew_key(int32_t record, bool back, int16_t data_handle, int16_t index_handle);
// Makes the index hold exactly the key of `bytes` (a whole record) among the keys of the
// record number, or none of them when `bytes` is null.
int16_t settle_key(int32_t record, const uint8_t* bytes, int16_t data_handle, int16_t index_handle);
