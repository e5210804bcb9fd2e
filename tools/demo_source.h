// Demo records (data/demo/*.demo): records of a company's data files with the line records
// that hang under them, checked against the application's dictionary.
#pragma once
#include <string>
#include <vector>

#include "tools/dictionary_source.h"
#include "tools/field_value.h"

struct DemoRecord {
  int file = 0;
  std::vector<EncodedValue> values;
  std::vector<DemoRecord> lines;   // line records of line files, in chain order
  int line = 0;
};

// "file NN", "columns F...", "row VALUES...", "record", "FIELD VALUE", "line NN". Every field
// must be a data field of its file and its value fit the field; a line file must have a chain
// from the record's file.
bool parse_demo(const std::vector<SourceLine>& lines, const Dictionary& dict,
                std::vector<DemoRecord>& out, Diagnostics& diag);
