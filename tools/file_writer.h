// Writes the files of an installation through the run-time's file services: files kept in key
// order (dictionary, messages, help), data files with every slot free, and empty key indexes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/record_file.h"

// Creates (or empties) `path` and writes record 0 with `header` (big-endian, the rest of
// record 0 zero, or `header_bytes` when given) and records 1.. from `records`, each padded
// with zeros to `length`. Gives 0 or the file service's result.
int16_t write_records(const std::string& path, int length, const RecordHeader& header,
                      const std::vector<std::string>& records,
                      const std::string& header_bytes = std::string());
// Records written as they are, record 0 first (files addressed directly, without a header).
int16_t write_plain_records(const std::string& path, int length, std::vector<std::string> records);
// A file kept in key order: header {N + 1, N, N, N} for N records.
int16_t write_sorted_file(const std::string& path, int length,
                          const std::vector<std::string>& records);
// A data file of `capacity` free slots (first six bytes 255, the whole slot 255) with the
// header {1, 0, capacity, 0}; `header_bytes` (record 0 beyond its 16 bytes) may carry the
// application's header fields.
int16_t create_data_file(const std::string& path, int length, int32_t capacity);
// An empty key index of `nodes` free node records: root 0, height 0, free-node start 1.
int16_t create_index_file(const std::string& path, int node_size, int32_t nodes, int key_length,
                          int order, int max_height);

// Copies the file `from` whole to `to` (created or emptied) through the file services, so a
// target that cannot grow is a disk full as for every file written here. Gives 0 or the
// result of the failed read, create or write.
int16_t copy_whole_file(const std::string& from, const std::string& to);
// Reads the whole records of a file through the file services in blocks of as many records
// as one transfer takes, one buffer for all, and gives each block to `take` (its first
// record's number, its records one after another, their count); a partial record at the end
// is left out. Gives 0 or the result of the failed open, seek or read.
int16_t read_file_blocks(const std::string& path, int length,
                         const std::function<void(int32_t, const char*, int32_t)>& take);
// Reads a whole file into `records` (record 0 included) by its length, as read_file_blocks.
int16_t read_all_records(const std::string& path, int length, std::vector<std::string>& records);
