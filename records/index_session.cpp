// The index session: lock, header, node I/O, free nodes and the end of an update.
#include "records/index_session.h"

#include <cstring>
#include "core/show_message.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "records/pool.h"
#include "records/record_file.h"

IndexSession::IndexSession(int16_t handle, int16_t context) : handle_(handle), context_(context) {}

IndexSession::~IndexSession() {
  for (int i = buffer_count_ - 1; i >= 0; --i) pool_free(buffers_[i]);
  if (locked_) fs_unlock(0, static_cast<int16_t>(node_size_), handle_);
}

int16_t IndexSession::open() {
  if (handle_ < 0 || handle_ >= kOpenFileSlots) return FS_BAD_HANDLE;
  node_size_ = open_file_table()[handle_].record_length;
  // The lock covers record 0 at the node size; a size no sound index has cannot be locked.
  if (node_size_ < kHeaderBytes || node_size_ > INT16_MAX) return damage();
  const auto length = static_cast<int16_t>(node_size_);
  // Nothing but the header is ever locked: node transfers need no lock guard.
  fs_confine_locks(0, length, handle_);
  // Every search and update holds the lock for one descent only: a short pause would
  // already outlast many of them.
  int16_t result = lock_briefly_held(0, length, handle_);
  if (result != FS_OK) return result;
  locked_ = true;
  result = fs_read(raw_, 0, kHeaderBytes, handle_);
  if (result != FS_OK) return result;
  header_read_ = true;
  std::memcpy(original_, raw_, kHeaderBytes);
  header_ = decode_index_header(raw_);
  if (header_.damaged) return IDX_DAMAGED;
  if (index_header_fault(header_, node_size_)) return damage();
  shape_ = NodeShape{header_.key_length, header_.max_keys, header_.provided};
  cursor_ = header_.free_start >= 1 && header_.free_start <= header_.provided ? header_.free_start : 1;
  return FS_OK;
}

uint8_t* IndexSession::buffer(int16_t site) {
  if (spare_count_ > 0) return spare_[--spare_count_];
  const auto size = static_cast<uint16_t>(node_size_ + node_slack(shape_.key_length));
  if (buffer_count_ == kMaxBuffers) out_of_memory(site, size);
  auto* block = static_cast<uint8_t*>(pool_alloc_or_die(size, site));
  buffers_[buffer_count_++] = block;
  return block;
}

void IndexSession::give_back(uint8_t* buffer) { spare_[spare_count_++] = buffer; }

bool IndexSession::claim(int32_t node) {
  for (int i = 0; i < claim_count_; ++i)
    if (claims_[i] == node) return false;
  if (claim_count_ == kMaxClaims) return false;
  claims_[claim_count_++] = node;
  return true;
}

int16_t IndexSession::read_raw(int32_t node, uint8_t* buffer) {
  const int16_t result = fs_read(buffer, node, static_cast<int16_t>(node_size_), handle_);
  // A node the file does not hold is a fault of the index, not of the file system.
  return result == FS_SHORT ? damage() : result;
}

int16_t IndexSession::read_node(int32_t node, uint8_t* buffer, bool leaf) {
  if (node < 1 || node > header_.provided || !claim(node)) return damage();
  const int16_t result = read_raw(node, buffer);
  if (result != FS_OK) return result;
  // A search checks what it walks (the child it takes is checked when it is read); an update
  // moves children between nodes, so it checks every one it reads.
  const bool sound = context_ == 0 ? node_searchable(buffer, leaf, shape_) : node_walkable(buffer, leaf, shape_);
  return sound ? int16_t{FS_OK} : damage();
}

int16_t IndexSession::take_free_node(uint8_t* buffer, int32_t* node) {
  if (header_.in_use + taken_ >= header_.provided) return IDX_NO_FREE_NODE;
  for (int32_t step = 0, n = cursor_; step < header_.provided; ++step, n = n % header_.provided + 1) {
    bool in_hand = false;
    for (int i = 0; i < claim_count_ && !in_hand; ++i) in_hand = claims_[i] == n;
    if (in_hand) continue;
    const int16_t result = read_raw(n, buffer);
    if (result != FS_OK) return result;
    if (!node_is_free(buffer)) continue;
    claim(n);
    ++taken_;
    cursor_ = n % header_.provided + 1;
    *node = n;
    return FS_OK;
  }
  return IDX_NO_FREE_NODE;
}

int16_t IndexSession::write_node(int32_t node, const uint8_t* buffer) {
  return fs_write(buffer, node, static_cast<int16_t>(node_size_), handle_);
}

int16_t IndexSession::write_header() {
  encode_index_header(header_, raw_);
  if (std::memcmp(raw_, original_, kHeaderBytes) == 0) return FS_OK;
  return fs_write(raw_, 0, kHeaderBytes, handle_);
}

int16_t IndexSession::damage() {
  damage_found_ = true;
  return IDX_DAMAGED;
}

int16_t IndexSession::finish(int16_t result) {
  const bool file_failure = result > 0 && result <= FS_TOO_MANY;
  if (file_failure) {
    const bool known = handle_ >= 0 && handle_ < kOpenFileSlots;
    show_message(context_, result, known ? data_file_name(handle_) : "");
  }
  // The mark is the one byte at its offset, so it is written even when the header in memory
  // no longer matches the file.
  if ((file_failure || damage_found_) && header_read_ && !header_.damaged) {
    const uint8_t mark = kDamagedMark;
    fs_write(&mark, kHeaderDamaged, 1, handle_);
  }
  return result;
}
