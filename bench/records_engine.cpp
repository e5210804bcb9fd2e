// The engine's side of the record-layer benchmark: the keyed fixture's data file and key
// index (index nodes of kMaxKeys keys), driven through the record operations.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "bench/records_bench.h"
#include "core/show_message.h"
#include "platform/dos_file.h"
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/index_file.h"
#include "records/index_node.h"
#include "records/message.h"
#include "records/record_file.h"
#include "tests/support/records_fixture.h"

namespace records_bench {
namespace {

using records_test::kCode;
using records_test::kName;

// Each operation goes through the one pair of files in files_, so create or open has to run before
// any of the others. A failed step ends the run through die, which does not return, so the code
// after a check can count on success.
class Engine : public Program {
 public:
  const char* name() const override { return "engine"; }

  void create(const std::string& directory, int32_t capacity) override {
    setenv("AUSER", directory.c_str(), 1);
    std::vector<records_test::FileSpec> files = records_test::keyed_files();
    // The second file is the index, whose record is a whole node: 2 + 4 + 128 * (10 + 4) = 1,798
    // bytes.
    files[1].record_length = kNodeSize;
    records_test::write_path_table(directory, {directory});
    records_test::write_dictionary(directory + "QPAY01FR.DAT", files);
    records_test::write_data_file(directory + "QPAY0101.DAT", kRecordLength, capacity);
    // Leaves are at least half full: capacity / (kMaxKeys / 2) of them, and fewer above.
    const int32_t nodes = capacity / (kMaxKeys / 2) * 2 + 16;
    // For a capacity of 100,000 the count is 1,562 * 2 + 16 = 3,140 nodes; below 64 records the
    // division gives 0 and the 16 remain.
    records_test::write_index_file(directory + "QPAY0102.DAT", kKeyLength, kMaxKeys, nodes, 8);
    open(directory);
  }

  // Sets up the environment itself rather than relying on create, since another process may call
  // it; this has to come before files_.open.
  void open(const std::string& directory) override {
    unsetenv("APROGS");
    unsetenv("AFILES");
    setenv("OSTYPE", "5", 1);
    setenv("AUSER", directory.c_str(), 1);
    message_hold = 1;
    if (files_.open() != 0) die(name(), "open", 0);
  }

  void close() override { files_.close(); }

  void add(int32_t ordinal) override {
    const std::string code = code_of(ordinal);
    // Clearing has to come before the two puts, which fill in the new record.
    clear_record_part(2, files_.data);
    field_put(2, kCode, code.c_str(), files_.data);
    field_put(2, kName, "bench record", files_.data);
    int32_t record = 0;
    const int16_t result = record_op(2, &record, files_.data, 'A');
    if (result != 0) die(name(), "add", result);
  }

  void search(int32_t ordinal) override {
    uint8_t text[kKeyLength] = {};
    std::memcpy(text, code_of(ordinal).data(), kCodeLength);
    int32_t record = index_search(text, kCodeLength, 0, files_.index);
    // Record 0 is the header, so only a positive result can be a data record.
    if (record <= 0) die(name(), "search", record);
    read(record);
  }

  void read(int32_t record) override {
    const int16_t result = record_op(2, &record, files_.data, 'g');
    if (result != 0) die(name(), "read", result);
  }

  void change_key(int32_t record, const std::string& code) override {
    if (lock_record(record, files_.data) != 0) die(name(), "lock", record);
    // Read under the lock, so that the new code is put into the record's current contents and its
    // other fields are written back as they stand.
    read(record);
    field_put(2, kCode, code.c_str(), files_.data);
    const int16_t result = record_op(2, &record, files_.data, 'P');
    if (result != 0) die(name(), "change key", result);
    unlock_record(record, files_.data);
  }

  void remove(int32_t record) override {
    if (lock_record(record, files_.data) != 0) die(name(), "lock", record);
    const int16_t result = record_op(2, &record, files_.data, 'D');
    if (result != 0) die(name(), "delete", result);
  }

  TreeShape tree() const override {
    uint8_t header[kHeaderBytes];
    // pread takes its own offset and leaves the descriptor's file position where it was.
    if (pread(platform::dos_host_fd(files_.index), header, sizeof header, 0) != kHeaderBytes) {
      die(name(), "index header", 0);
    }
    return {get_be16(header + kHeaderHeight), get_be32(header + kHeaderRoot),
            get_be32(header + kHeaderInUse)};
  }

 private:
  records_test::KeyedFiles files_;
};

}  // namespace

Program* new_engine() { return new Engine; }

}  // namespace records_bench
