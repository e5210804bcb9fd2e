// What the keyed fixture holds and where its files disagree.
#include "tests/support/keyed_state.h"

#include <algorithm>

#include "records/byte_order.h"
#include "records/file_service.h"
#include "records/index_check.h"
#include "records/index_file.h"
#include "records/index_node.h"
#include "records/record_file.h"

namespace records_test {

namespace {


struct Index {
  int16_t handle;
  int offset;   // of its one component in the record
  int width;
  const char* name;
};

// The code starts the record and the name follows it directly, hence the offsets 0 and
// kCodeLength. A negative name_index handle means that the fixture has no second index.
std::vector<Index> indexes_of(const KeyedFiles& files) {
  std::vector<Index> out{{files.index, 0, kCodeLength, "code index"}};
  if (files.name_index >= 0) out.push_back({files.name_index, kCodeLength, kNameLength, "name index"});
  return out;
}

// A header that cannot be read counts as not marked; keyed_state() then leaves that index to
// check_index().
bool marked_damaged(int16_t handle) {
  uint8_t raw[kHeaderBytes];
  return fs_peek(raw, 0, kHeaderBytes, handle) == FS_OK && raw[kHeaderDamaged] == kDamagedMark;
}

}  // namespace

// Collects the live records first, since both later checks measure against them: the header's
// counts, then the keys of each index. Problems are gathered rather than stopping at the first.
KeyedState keyed_state(const KeyedFiles& files, int32_t capacity) {
  KeyedState state;
  std::vector<uint8_t> record(kDataRecordLength);
  int32_t highest = 0;
  for (int32_t slot = 1; slot <= capacity; ++slot) {
    // An unreadable slot is left out of the live records, so it can also show up below as a wrong
    // count or a missing key.
    if (fs_peek(record.data(), slot, kDataRecordLength, files.data) != FS_OK) {
      state.problems.push_back("slot " + std::to_string(slot) + " unreadable");
      continue;
    }
    if (is_free_mark(record.data(), kDataRecordLength)) continue;
    state.records[slot] = std::string(record.begin(), record.end());
    highest = slot;
  }
  uint8_t raw[kRecordHeaderLength];
  if (fs_peek(raw, 0, kRecordHeaderLength, files.data) != FS_OK) {
    state.problems.push_back("header unreadable");
  } else {
    const RecordHeader h = decode_record_header(raw);
    // A negative next_free is the mark.
    state.marked = h.next_free < 0;
    if (state.marked) state.problems.push_back("header left marked: " + std::to_string(h.next_free));
    if (h.in_use != static_cast<int32_t>(state.records.size()))
      state.problems.push_back("in_use " + std::to_string(h.in_use) + ", live " + std::to_string(state.records.size()));
    if (h.last_used != highest)
      state.problems.push_back("last_used " + std::to_string(h.last_used) + ", highest live " + std::to_string(highest));
  }
  for (const Index& x : indexes_of(files)) {
    // The keys of a marked index are not compared: the mark is its one reported problem.
    if (marked_damaged(x.handle)) {
      state.damaged = true;
      state.problems.push_back(std::string(x.name) + " marked damaged");
      continue;
    }
    std::vector<std::string> keys;
    const IndexReport report = check_index(x.handle, &keys);
    if (!report.sound) {
      state.problems.push_back(std::string(x.name) + " unsound: " + report.problem);
      continue;
    }
    // Works out the keys the index should hold: the component's bytes, then the slot big-endian,
    // so slot 258 ends in 00 00 01 02. The records come in slot order and the index in key order,
    // so the list is sorted before the comparison. A missing, extra or misplaced key makes the two
    // differ.
    std::vector<std::string> wanted;
    for (const auto& [slot, bytes] : state.records) {
      std::string key = bytes.substr(static_cast<size_t>(x.offset), static_cast<size_t>(x.width));
      uint8_t number[4];
      put_be32(number, slot);
      key.append(reinterpret_cast<char*>(number), 4);
      wanted.push_back(key);
    }
    std::sort(wanted.begin(), wanted.end());
    if (keys != wanted)
      state.problems.push_back(std::string(x.name) + " holds " + std::to_string(keys.size()) +
                               " keys, not those of the " + std::to_string(wanted.size()) + " live records");
  }
  return state;
}

// Replaces each marked index with an empty one and enters the keys of every live record again. On
// a false return the new indexes may be only partly filled.
bool rebuild_damaged_indexes(const std::string& directory, KeyedFiles& files, int32_t capacity,
                             int32_t index_nodes, int max_keys) {
  const bool name_index = files.name_index >= 0;
  // Holds key numbers as update_keys() takes them: 0 for the code index, 1 for the name index.
  std::vector<int> damaged;
  if (marked_damaged(files.index)) damaged.push_back(0);
  if (name_index && marked_damaged(files.name_index)) damaged.push_back(1);
  if (damaged.empty()) return true;
  // The files are closed before any is rewritten and opened again after, so the handles in use
  // belong to the new files.
  files.close();
  for (int k : damaged) {
    if (k == 0) write_index_file(directory + "QPAY0102.DAT", kKeyLength, max_keys, index_nodes);
    else write_index_file(directory + "QPAY0103.DAT", kNameKeyLength, max_keys, index_nodes);
  }
  if (files.open() != 0) return false;
  for (int32_t slot = 1; slot <= capacity; ++slot) {
    if (record_is_live(slot, files.data) != REC_SLOT_IN_USE) continue;
    int32_t record = slot;
    // update_keys() is given only the slot number, so the record has to be fetched first.
    if (record_op(2, &record, files.data, 'g') != 0) return false;
    for (int k : damaged)
      if (update_keys(slot, files.data, static_cast<int16_t>(k), 1) != 0) return false;
  }
  return true;
}

}  // namespace records_test
