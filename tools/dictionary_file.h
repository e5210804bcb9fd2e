// The compiled data dictionary "%s%4s%2sFR.DAT": built from a Dictionary and read back for
// the dump, the checker and the index rebuild.
//
// 148-byte records in ascending order of their first three bytes, integers big-endian.
// File record, key {file, 0}:
//   offset size
//      0    1   file number
//      1    1   0
//      2    2   record length of the file (node size of a key index file)
//     20    2   number of fields, both parts
//     24    2   saved-copy area: the sum of the widths of the key component fields
//     28    1   path index
//     31    1   kind: 'M' data file, 'K' key index file
//     34   14   key table: 7 x {index file number (0 ends), kind 'P'/'S'}
// Field block, key {file, part, block}:
//      0    1   file number       1 1 record part       2 1 block number
//      4  138   23 entries: field number (2), key flag (1), type (1), width (1), unused (1)
//    146    2   entries used
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/dictionary_source.h"

// The dictionary's records in file order. Capacities do not appear in it.
std::vector<std::string> dictionary_records(const Dictionary& dict);
// Writes the records as a file kept in key order; gives 0 or the file service's result.
int16_t write_dictionary(const std::string& path, const Dictionary& dict);
// Reads a compiled dictionary back: files, fields by part, key tables (index definitions with
// their fields and kinds; key lengths from the fields). Names, capacities and chains are not
// stored and stay empty. Gives 0, the file service's result, or -1 for a malformed record
// (with `problem` saying which).
int16_t read_dictionary(const std::string& path, Dictionary& dict, std::string& problem);
