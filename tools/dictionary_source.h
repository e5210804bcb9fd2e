// The data dictionary source of an application (data/dictionary/*.dict): its data files with
// their fields by record part, its key index files and its line chains, as parsed and checked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/source_text.h"

struct FieldDef {
  int number = 0;
  char type = 'T';
  int width = 0;
  int part = 2;          // 1 header record, 2 data record
  char key_flag = ' ';   // 'P' untracked key component, 'S' tracked, ' ' none
  std::string description;
};

struct IndexDef {
  int number = 0;
  std::string name;
  int data_file = 0;
  char kind = 'P';
  std::vector<int> fields;   // components, data-part fields of the data file
  int key_length = 0;        // components' widths + 4
  int order = 0;             // M, even
  int node_size = 0;
  int max_height = 0;
  int line = 0;
};

struct FileDef {
  int number = 0;
  std::string name;
  int record_length = 0;
  int32_t capacity = 0;     // default capacity (data files)
  int path_index = 1;
  char kind = 'M';          // 'M' data file, 'K' key index file
  std::vector<FieldDef> fields;   // part 1 fields first (the four header words included)
  std::vector<int> keys;          // index file numbers of a data file, in key-table order
  int line = 0;
};

struct LinesDef {
  int file = 0;
  int kind_field = 0, owner_field = 0, next_field = 0, previous_field = 0;
};

struct ChainDef {
  int line_file = 0;
  int owner_file = 0;
  int first_field = 0, last_field = 0;
};

struct Dictionary {
  std::string application;
  std::vector<FileDef> files;     // ascending file number; key index files included
  std::vector<IndexDef> indexes;
  std::vector<LinesDef> lines;
  std::vector<ChainDef> chains;

  const FileDef* file(int number) const;
  const IndexDef* index(int number) const;
  const FieldDef* field(int file, int part, int number) const;
  const LinesDef* line_file(int number) const;
};

// The four header words every data file's record 0 begins with (fields 1 to 4 of part 1).
constexpr int kHeaderWords = 4;
constexpr int kFieldCapacity = 3;

// Parses and checks a dictionary source: field types and widths, fields that fit the record
// length, no field number twice in a part, key index parameters (key length, even order,
// node size, height), and chains over declared line files. Errors go to diag with file:line.
bool parse_dictionary(const std::vector<SourceLine>& lines, Dictionary& dict, Diagnostics& diag);
bool load_dictionary(const std::string& path, Dictionary& dict, Diagnostics& diag);

// Index files provide nodes for a data file of `capacity` records: every node but the root
// is at least half full, so 2 x capacity / (M / 2) nodes leave room for every split.
int32_t index_node_count(const IndexDef& index, int32_t data_capacity);
