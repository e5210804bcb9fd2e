// The small tables of the AUSER directory kept as record files (the application table of
// the program shell, the path table the data dictionary places data files by): their
// header read and written without messages, a table created when missing, and the path
// table's entries.
//
// UTPATHTB.DAT: record file of 52-byte records: record n (1..last_used) directory n, a
// zero-terminated text ending in a separator. Index 0 means no directory. Created when
// missing with the header {1, 0, 0, 0}.
#pragma once
#include <cstdint>

#include "records/record_file.h"

constexpr int kPathRecordLength = 52;
// A path table entry as text: its 52 bytes and a terminator.
constexpr int kPathTextLength = kPathRecordLength + 1;
constexpr const char* kPathTableName = "UTPATHTB.DAT";

// The header of an open table, record 0. Gives 0 or the read's result.
int16_t read_table_header(int16_t handle, RecordHeader* header);
// Writes the header; gives 0 or the write's result.
int16_t write_table_header(int16_t handle, const RecordHeader& header);
// Creates an empty table (header {1, 0, 0, 0}), left open exclusively in *handle. Gives 0
// or a result code (the file is closed then).
int16_t create_table(char* name, int16_t* handle);

// Directory `index` of the path table into `directory` (kPathTextLength bytes). Gives 0,
// -1 when the index is 0, negative or above last_used, or a result code (shown with
// context 87).
int16_t path_entry(int16_t index, char* directory);
