// Test helper of the record-files room: what the keyed fixture holds as its next reader sees
// it (the live records by slot) and every way in which its files disagree: a header whose
// counts are not those of the slots or that is left marked, an index that is not sound or
// does not hold exactly the live records' keys. For the trials that stop, fail or kill an
// operation and then ask whether the files are whole.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/records_fixture.h"

namespace records_test {

struct KeyedState {
  std::map<int32_t, std::string> records;   // slot -> the record's bytes
  std::vector<std::string> problems;        // empty when the files agree
  bool damaged = false;                     // an index is marked damaged
  bool marked = false;                      // the data header is left marked
};

// Reads the open fixture's files (without locks or the record operations). `name_index`: the
// fixture has the second index.
KeyedState keyed_state(const KeyedFiles& files, int32_t capacity);
// Rebuilds every index of the fixture marked damaged from the data file, as the
// administration tool's reindex does. Gives false when a rebuild failed.
bool rebuild_damaged_indexes(const std::string& directory, KeyedFiles& files, int32_t capacity,
                             int32_t index_nodes, int max_keys = 4);

}  // namespace records_test
