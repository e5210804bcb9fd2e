// The data dictionary and field access: programs open their files by file number through
// a file list and read and write fields by dictionary number with the conversions of their
// type. Record part 1 is the header record, part 2 the data record.
//
// Dictionary "%s%4s%2sFR.DAT" (AUSER, application, company): 148-byte records in ascending
// order of their first three bytes, integers big-endian; record 0 the record-file header.
// File record, key {file, 0}:
//   offset size
//      0    1   file number (1..99)
//      1    1   0
//      2    2   record length of the data file
//     20    2   number of fields (both parts)
//     24    2   size of the saved-copy area (sum of the key components' lengths)
//     28    1   path index (path table entry of the file's directory; 0 none)
//     31    1   kind: 'M' a data file whose buffers the system keeps; else a key index file
//     34   14   key table: 7 x {index file number (0 ends), kind 'P' or 'S'}
// Field block, key {file, part, block}:
//      0    1   file number
//      1    1   record part: 1 header, 2 data
//      2    1   block number within the part (0 restarts the layout at byte 0)
//      4  138   23 entries of 6 bytes: field number (2), key flag (1: 'P' component not
//               tracked, 'S' component tracked), type (1), length (1), unused (1)
//    146    2   entries used (at most 23)
// Field types: T text, I 16-bit, J and L 32-bit, D 8-byte double (host order), F fixed
// point (32-bit value x 10,000, handed out as a double), anything else raw bytes.
// A file's field blocks are the records after its file record that carry its number, up to
// and including the dictionary's last record (last_used).
#pragma once
#include <cstdint>

constexpr int kDictionaryRecordLength = 148;
constexpr int kOpenFileSlots = 20;
constexpr int kDictionaryKeyEntries = 7;
constexpr int kDictionaryBlockEntries = 23;
// build_key never writes more than this many bytes.
constexpr int kMaxKeyLength = 16384;

enum DictionaryOffset : int {
  DICT_FILE = 0, DICT_PART = 1, DICT_BLOCK = 2,
  DICT_RECORD_LENGTH = 2, DICT_FIELD_COUNT = 20, DICT_SAVED_SIZE = 24, DICT_PATH_INDEX = 28,
  DICT_KIND = 31, DICT_KEY_TABLE = 34, DICT_KEY_ENTRY_SIZE = 2,
  DICT_ENTRIES = 4, DICT_ENTRY_SIZE = 6, DICT_ENTRIES_USED = 146,
  // within an entry
  DICT_ENTRY_FIELD = 0, DICT_ENTRY_KEY_FLAG = 2, DICT_ENTRY_TYPE = 3, DICT_ENTRY_LENGTH = 4,
  // within a key table entry
  DICT_KEY_FILE = 0, DICT_KEY_KIND = 1,
};

enum DictionaryResult : int16_t {
  DICT_NOT_FOUND = 37,        // the file is not in the dictionary (or the list is out of order)
  DICT_BAD_RECORD = 38,       // the dictionary's description of the file is unusable
  DICT_NO_PATH = 39,          // the path table has no entry for the file's path index
};

// Field descriptor: one per field, ended by field number 0xFFFF (part, type, length 255).
struct FieldDescriptor {
  uint16_t field;
  uint8_t part;
  uint8_t type;
  uint8_t length;
  uint8_t flag;         // 'X' no tracking, 'P' untracked key component, 'N' unchanged, 'Y' changed
  uint8_t* place;       // in the record buffer (null for files without buffers)
  uint8_t* saved;       // saved copy, null when none
};
constexpr uint16_t kDescriptorEndField = 0xFFFF;

// Open-file table slot, indexed by DOS handle. A slot is in use while `descriptors` is set.
struct OpenFile {
  uint16_t record_length;
  uint8_t file_number;          // 255 when free
  uint8_t flag;                 // 1: read only, no saved copies
  FieldDescriptor* descriptors; // null when free
  char application[5];
  char company[3];
  uint8_t kind;                 // 'M' or other; 255 when free
  uint8_t key_table[14];        // 7 x {index file number, kind}; 0 or 255 ends
  uint8_t* buffer;              // record buffer and saved-copy block (kind 'M'), pool memory
  void* descriptor_block;       // the pool block holding `descriptors`
};
OpenFile* open_file_table();
// The slot of an open file, or null when the handle is outside 0..19 or its slot is free.
OpenFile* open_file(int16_t handle);
// Zeroes every slot (between programs) and forgets the last open failure.
void clear_open_file_table();

// A program's file list entry; a list ends with file number 0.
struct FileListEntry {
  int16_t file;       // negative: optional file, |file| the number
  uint8_t flag;       // 1: the program only reads the file
  uint8_t mode;       // open mode of file service 2
  int16_t* handle;    // the program's handle variable
};

// Opens every file of the list, which must be in ascending file-number order. Gives 0, or
// -1 after the failure of an optional file (its handle and those of the entries not opened
// stay -1). The failure of a mandatory file is shown (context 102) and requests the module
// menu. Failures are of kind 0 (data file open), 1 (file not in the dictionary: 37),
// 2 (dictionary open or header read), 3 (dictionary read, unusable description: 38, or
// path table: 39 when it has no entry).
int16_t open_file_list(const char* application, const char* company, FileListEntry* list);
// Closes every open file of the list, frees its tables and sets its handle variable to -1.
void close_file_list(FileListEntry* list);

// The last failure of open_file_list: kind 0..3, its result and the name shown with it.
struct OpenListFailure {
  int16_t kind = -1;    // -1: none
  int16_t result = 0;
  int16_t file = 0;     // the list entry's file number (negative: optional)
  char name[16] = {};
};
const OpenListFailure& last_open_failure();

// The handle of the open file, or -1; company "00" matches any company.
int16_t find_open_file(const char* application, const char* company, int16_t file);
// The first descriptor of the open file with the part (0 any) and field (0 any), or null.
FieldDescriptor* find_descriptor(int16_t part, int16_t field, int16_t handle);
// Field values: T as a zero-terminated text (buffer of length + 1), I as int16_t, J/L as
// int32_t, D and F as double, others raw. Give 0, or 35 (shown with context 51 or 70) when
// the open file has no buffered field of that number.
int16_t field_get(int16_t part, int16_t field, void* buffer, int16_t handle);
int16_t field_put(int16_t part, int16_t field, const void* value, int16_t handle);
// Blanks (text) or zeroes every field of the part and turns flags Y into N. Gives 0 or 36.
int16_t clear_record_part(int16_t part, int16_t handle);
// After a read or write: every tracked field of the part gets flag N and its saved copy
// the current value.
void mark_fields_unchanged(int16_t part, int16_t handle);
// The key of a record for an index file: the components' bytes (saved copies when the
// record number is negative, except 'P' components) and the record number, 4 bytes
// big-endian, at most kMaxKeyLength bytes. Gives 0 or 35 (shown with context 53);
// *length receives the key's length.
int16_t build_key(uint8_t* output, int32_t record, int16_t data_handle, int16_t index_handle,
                  int16_t* length);
// The same from `record_bytes`, a whole data record (laid out as the part-2 buffer) that is
// not in the buffer, for the record number given (not negative).
int16_t build_key_from(uint8_t* output, const uint8_t* record_bytes, int32_t record, int16_t data_handle,
                       int16_t index_handle, int16_t* length);
// "%s%s%02d.DAT" of the open file's application, company and file number; "" for a handle
// that is not open. The text stays valid until the next call.
const char* data_file_name(int16_t handle);
