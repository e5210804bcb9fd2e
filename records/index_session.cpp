// The index session: lock, header, nodes in hand, free nodes, the commit and the end of an
// update.
#include "records/index_session.h"

#include <cstring>
#include "core/show_message.h"
#include "platform/inlining.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "records/pool.h"
#include "records/record_file.h"

IndexSession::IndexSession(int16_t handle, int16_t context) : handle_(handle), context_(context) {}

QPAY_INLINE_ACROSS_BEGIN
QPAY_INLINE_ACROSS IndexSession::~IndexSession() {
  for (int i = block_count_ - 1; i >= 0; --i) pool_free(blocks_[i]);
  if (locked_) fs_unlock(0, static_cast<int16_t>(node_size_), handle_);
}

QPAY_INLINE_ACROSS int16_t IndexSession::open() {
  if (handle_ < 0 || handle_ >= kOpenFileSlots) return FS_BAD_HANDLE;
  node_size_ = open_file_table()[handle_].record_length;
  // The lock covers record 0 at the node size; a size no sound index has cannot be locked.
  if (node_size_ < kHeaderBytes || node_size_ > INT16_MAX) return damage();
  const auto length = static_cast<int16_t>(node_size_);
  // Nothing but the header is ever locked: node transfers need no lock guard.
  fs_confine_locks(0, length, handle_);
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
QPAY_INLINE_ACROSS_END

uint8_t* IndexSession::take_block(int16_t site) {
  const auto size = static_cast<uint16_t>(node_size_ + node_slack(shape_.key_length));
  if (block_count_ == kMaxBlocks) out_of_memory(site, size);
  auto* block = static_cast<uint8_t*>(pool_alloc_or_die(size, site));
  blocks_[block_count_++] = block;
  return block;
}

uint8_t* IndexSession::scratch(int16_t site) { return take_block(site); }

IndexSession::Held* IndexSession::held(int32_t node) {
  for (int i = 0; i < held_count_; ++i)
    if (held_[i].node == node) return &held_[i];
  return nullptr;
}

QPAY_INLINE_ACROSS_BEGIN
QPAY_INLINE_ACROSS int16_t IndexSession::read_raw(int32_t node, uint8_t* buffer) {
  const int16_t result = fs_read(buffer, node, static_cast<int16_t>(node_size_), handle_);
  // A node the file does not hold is a fault of the index, not of the file system.
  return result == FS_SHORT ? damage() : result;
}

QPAY_INLINE_ACROSS int16_t IndexSession::read_node(int32_t node, uint8_t* buffer, bool leaf) {
  if (node < 1 || node > header_.provided) return damage();
  const int16_t result = read_raw(node, buffer);
  if (result != FS_OK) return result;
  // A search checks what it walks (the child it takes is checked when it is read); an update
  // moves children between nodes, so it checks every one it reads.
  const bool sound = context_ == 0 ? node_searchable(buffer, leaf, shape_) : node_walkable(buffer, leaf, shape_);
  return sound ? int16_t{FS_OK} : damage();
}

QPAY_INLINE_ACROSS int16_t IndexSession::fetch(int32_t node, bool leaf, int16_t site, uint8_t** buffer) {
  if (Held* h = held(node)) {
    if (h->change == change_) return damage();
    h->change = change_;
    *buffer = h->buffer;
    return FS_OK;
  }
  if (node < 1 || node > header_.provided) return damage();
  if (held_count_ == kMaxHeld) out_of_memory(site, node_size_);
  uint8_t* block = take_block(site);
  const int16_t result = read_node(node, block, leaf);
  if (result != FS_OK) return result;
  held_[held_count_++] = Held{node, block, change_, false};
  *buffer = block;
  return FS_OK;
}
QPAY_INLINE_ACROSS_END

int16_t IndexSession::take_free_node(int16_t site, int32_t* node, uint8_t** buffer) {
  if (header_.in_use >= header_.provided) return IDX_NO_FREE_NODE;
  if (held_count_ == kMaxHeld) out_of_memory(site, node_size_);
  uint8_t* block = take_block(site);
  for (int32_t step = 0, n = cursor_; step < header_.provided; ++step, n = n % header_.provided + 1) {
    if (held(n)) continue;
    const int16_t result = read_raw(n, block);
    if (result != FS_OK) return result;
    if (!node_is_free(block)) continue;
    held_[held_count_++] = Held{n, block, change_, true};
    ++header_.in_use;
    cursor_ = n % header_.provided + 1;
    header_.free_start = cursor_;
    *node = n;
    *buffer = block;
    return FS_OK;
  }
  return IDX_NO_FREE_NODE;
}

void IndexSession::changed(int32_t node) {
  if (Held* h = held(node)) h->dirty = true;
}

void IndexSession::free_node(int32_t node) {
  Held* h = held(node);
  if (h == nullptr) return;
  std::memset(h->buffer, 255, node_size_);
  h->dirty = true;
  --header_.in_use;
  header_.free_start = node;
}

QPAY_INLINE_ACROSS_BEGIN
QPAY_INLINE_ACROSS int16_t IndexSession::commit() {
  encode_index_header(header_, raw_);
  const bool header_changed = std::memcmp(raw_, original_, kHeaderBytes) != 0;
  int writes = header_changed ? 1 : 0;
  for (int i = 0; i < held_count_; ++i) writes += held_[i].dirty;
  if (writes > 1 && !marked_) {
    const uint8_t mark = kDamagedMark;
    const int16_t result = fs_write(&mark, kHeaderDamaged, 1, handle_);
    if (result != FS_OK) return result;
    marked_ = true;
  }
  for (int i = 0; i < held_count_; ++i) {
    if (!held_[i].dirty) continue;
    const int16_t result = fs_write(held_[i].buffer, held_[i].node, static_cast<int16_t>(node_size_), handle_);
    if (result != FS_OK) return result;
    held_[i].dirty = false;
  }
  // The header as read has no mark, so writing it clears the one set above.
  if (header_changed || marked_) {
    const int16_t result = fs_write(raw_, 0, kHeaderBytes, handle_);
    if (result != FS_OK) return result;
    marked_ = false;
    std::memcpy(original_, raw_, kHeaderBytes);
  }
  return FS_OK;
}
QPAY_INLINE_ACROSS_END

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
  if ((file_failure || damage_found_) && header_read_ && !header_.damaged && !marked_) {
    const uint8_t mark = kDamagedMark;
    fs_write(&mark, kHeaderDamaged, 1, handle_);
  }
  return result;
}
