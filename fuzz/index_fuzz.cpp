// Index nodes: searching, inserting and deleting in an index file of any content. The keys
// are 32 bytes of the input and zeros, in buffers that hold any key an index admits (its
// header gives the length).
#include <cstdio>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_file.h"

namespace {
uint8_t key[kMaxKeyLength];
uint16_t node_size = 64;

void use_index() {
  char name[256];
  std::snprintf(name, sizeof name, "%sQPAY0110.DAT", fuzz_dir().c_str());
  int16_t handle = -1;
  if (fs_open(name, 0, &handle) != 0) return;
  OpenFile& slot = open_file_table()[handle];
  slot.record_length = node_size;
  slot.file_number = 10;
  std::memcpy(slot.application, "QPAY", 5);
  std::memcpy(slot.company, "01", 3);
  for (int16_t mode = -1; mode <= 1; ++mode) {
    static uint8_t text[kMaxKeyLength];
    std::memcpy(text, key, sizeof text);
    index_search(text, 4, mode, handle);
  }
  index_insert(key, handle);
  index_delete(key, handle);
  fs_close(handle);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 34) return 0;
  node_size = static_cast<uint16_t>(32 + get_be16(data) % 480);
  std::memcpy(key, data + 2, 32);
  std::memset(key + 32, 0, sizeof key - 32);
  write_fuzz_file("QPAY0110.DAT", data + 34, size - 34);
  run_guarded(use_index);
  return 0;
}
