// The data dictionary and field access: programs open their files by file number through
// a file list and read and write fields by dictionary number with the conversions of their
// type. Record part 1 is the header record, part 2 the data record.
//
// Dictionary "%s%4s%2sFR.DAT" (AUSER, application, company): 148-byte records in ascending
// order of their first three bytes, integers big-endian.
// File record, key {file, 0}:
//   offset size
//      0    1   file number (1..99)
//      1    1   0
//      2    2   record length of the data file
//     20    2   number of fields (both parts)
//     24    2   size of the saved-copy area (sum of the key components' lengths)
//     28    1   path index (path table entry of the file's directory)
//     31    1   kind: 'M' a data file whose buffers the system keeps; else a key index file
//     34   14   key table: 7 x {index file number (0 ends), kind 'P' or 'S'}
// Field block, key {file, part, block}:
//      0    1   file number
//      1    1   record part: 1 header, 2 data
//      2    1   block number within the part
//      4  138   23 entries of 6 bytes: field number (2), key flag (1: 'P' component not
//               tracked, 'S' component tracked), type (1), length (1), unused (1)
//    146    2   entries used (at most 23)
// Field types: T text, I 16-bit, J and L 32-bit, D 8-byte double (host order), F fixed
// point (32-bit value x 10,000, handed out as a double), anything else raw bytes.
#pragma once
#include <cstdint>

constexpr int kDictionaryRecordLength = 148;
constexpr int kOpenFileSlots = 20;

// Field descriptor: one per field, ended by field number 0xFFFF.
struct FieldDescriptor {
  uint16_t field;
  uint8_t part;
  uint8_t type;
  uint8_t* place;       // in the record buffer (null for files without buffers)
  uint8_t* saved;       // saved copy, null when none
  uint8_t length;
  uint8_t flag;         // 'X' no tracking, 'P' untracked key component, 'N' unchanged, 'Y' changed
};

// Open-file table slot, indexed by DOS handle (the 32-byte slot of the on-disk design).
struct OpenFile {
  uint16_t record_length;
  uint8_t file_number;          // 255 when free
  uint8_t flag;                 // 1: read only, no saved copies
  FieldDescriptor* descriptors; // null when free
  char application[5];
  char company[3];
  uint8_t kind;                 // 'M' or other; 255 when free
  uint8_t key_table[14];
  uint8_t* buffer;              // record buffer block (kind 'M')
};
OpenFile* open_file_table();
void clear_open_file_table();

// A program's file list entry; a list ends with file number 0.
struct FileListEntry {
  int16_t file;       // negative: optional file, |file| the number
  uint8_t flag;       // 1: the program only reads the file
  uint8_t mode;       // open mode of file service 2
  int16_t* handle;    // the program's handle variable
};

// Opens every file of the list. Gives 0, or -1 after a failure of an optional file; the
// failure of a mandatory file is shown (context 102) and requests the module menu.
int16_t open_file_list(const char* application, const char* company, FileListEntry* list);
void close_file_list(FileListEntry* list);
// The handle of the open file, or -1; company "00" matches any company.
int16_t find_open_file(const char* application, const char* company, int16_t file);
// The first descriptor of the open file with the part (0 any) and field (0 any), or null.
FieldDescriptor* find_descriptor(int16_t part, int16_t field, int16_t handle);
// Field values: T as a zero-terminated text (buffer of length + 1), I as int16_t, J/L as
// int32_t, D and F as double, others raw. Give 0 or 35.
int16_t field_get(int16_t part, int16_t field, void* buffer, int16_t handle);
int16_t field_put(int16_t part, int16_t field, const void* value, int16_t handle);
// Blanks (text) or zeroes every field of the part. Gives 0 or 36.
int16_t clear_record_part(int16_t part, int16_t handle);
// The key of a record for an index file: the components' bytes (saved copies when the
// record number is negative, except 'P' components) and the record number, 4 bytes
// big-endian. Gives 0 or 35; *length receives the key's length.
int16_t build_key(uint8_t* output, int32_t record, int16_t data_handle, int16_t index_handle,
                  int16_t* length);
// "%s%s%02d.DAT" of the open file's application, company and file number.
const char* data_file_name(int16_t handle);
