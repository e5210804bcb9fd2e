// Test helper of the record-files room: small record files, a data dictionary, an empty
// keyed data file and its empty key index, all written through the file services, so that
// tests of any room can open them with open_file_list.
//
// The standard keyed fixture (write_keyed_fixture) describes application QPAY, company 01:
//   file 1, QPAY0101.DAT, kind M, 48-byte records, key table {2, 'S'}:
//     part 1 (header): fields 1..4 J (next_free, in_use, capacity, last_used)
//     part 2 (data):   kCode T 6 (tracked key component 'S'), kName T 20, kAmount F 4,
//                      kCount I 2, kTotal J 4, kRate D 8, kFlag Y 1   (45 bytes)
//   file 2, QPAY0102.DAT, its key index: one component, kCode T 6; K = 10, M = 4.
// With a name index (the file then has two keys, {2, 'S'}, {3, 'S'}):
//   file 3, QPAY0103.DAT, one component, kName T 20; K = 24, M = 4.
// Data files sit in the directory given, named by path index 1 of the path table
// UTPATHTB.DAT written there; AUSER must name the same directory when the list is opened.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "records/dictionary.h"
#include "records/record_file.h"

namespace records_test {

struct FieldSpec {
  uint16_t number;
  char type;
  uint8_t length;
  char key_flag = ' ';   // 'P' untracked or 'S' tracked key component
};

struct FileSpec {
  uint8_t number;
  uint16_t record_length;
  char kind = 'M';
  uint8_t path_index = 1;
  std::vector<std::pair<uint8_t, char>> keys;   // key table: index file number, 'P' or 'S'
  std::vector<FieldSpec> header_fields;          // record part 1
  std::vector<FieldSpec> data_fields;            // record part 2
};

using Record = std::vector<uint8_t>;

// The dictionary records of the files (file record, then field blocks of at most 23
// entries per part), in key order. The field count and saved-copy size are computed.
std::vector<Record> dictionary_records(const std::vector<FileSpec>& files);

// A record file of `record_length`-byte records: record 0 the header {next_free, in_use,
// capacity, last_used} (rest zero), then the records given (each padded with zeros).
void write_record_file(const std::string& path, int record_length, const int32_t header[4],
                       const std::vector<Record>& records);
// The dictionary "<directory>QPAY01FR.DAT"-style file for `files`, records 1..n, header
// {n + 1, n, n, n}.
void write_dictionary(const std::string& path, const std::vector<FileSpec>& files);
// An empty data file: header {1, 0, capacity, 0} and records 1..capacity free (255 bytes).
void write_data_file(const std::string& path, int record_length, int32_t capacity);
// An empty key index: header (index_file.h) with `nodes` free nodes of the smallest size
// that holds M keys of K bytes (at least 32).
void write_index_file(const std::string& path, int key_length, int max_keys, int32_t nodes,
                      int max_height = 8);
// UTPATHTB.DAT in `directory` with the given entries as records 1..n.
void write_path_table(const std::string& directory, const std::vector<std::string>& entries);

// The standard keyed fixture in `directory` (ending in '/'), see above.
constexpr uint8_t kDataFile = 1;
constexpr uint8_t kIndexFile = 2;
constexpr uint16_t kCode = 10, kName = 11, kAmount = 12, kCount = 13, kTotal = 14, kRate = 15,
                   kFlag = 16;
constexpr int kDataRecordLength = 48;
constexpr int kCodeLength = 6;
constexpr int kKeyLength = kCodeLength + 4;
constexpr uint8_t kNameIndexFile = 3;
constexpr int kNameLength = 20;
constexpr int kNameKeyLength = kNameLength + 4;
// max_keys: M of both indexes (4 as above; a trial may want the fill of real indexes).
std::vector<FileSpec> keyed_files(bool name_index = false, int max_keys = 4);
void write_keyed_fixture(const std::string& directory, int32_t capacity, int32_t index_nodes,
                         bool name_index = false, int max_keys = 4);

// The open keyed fixture: a file list {1, 2} (and 3) opened for QPAY company 01.
struct KeyedFiles {
  int16_t data = -1;
  int16_t index = -1;
  int16_t name_index = -1;
  FileListEntry list[4];
  explicit KeyedFiles(bool with_name_index = false);
  int16_t open();    // open_file_list's result
  void close();
};

// What an open keyed fixture holds, read back through the record layer: the live records
// by code with their slots (a code met twice counts in `twice`), the highest live slot, the
// data header, and the index's keys with the records they lead to.
struct KeyedContents {
  std::map<std::string, int32_t> on_file;
  std::map<std::string, int32_t> indexed;
  int twice = 0;
  int32_t highest = 0;
  int16_t failure = 0;   // the first record-layer result other than success, if any
  RecordHeader header{};
};
KeyedContents read_keyed_contents(KeyedFiles& files, int32_t capacity);

}  // namespace records_test
