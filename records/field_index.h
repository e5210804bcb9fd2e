// The descriptors of one open file found without walking its table: by part and field
// number for find_descriptor, and the parts' clearing and tracked fields for
// clear_record_part and mark_fields_unchanged. dictionary.cpp keeps one beside each slot of
// the open-file table, built when the slot's descriptors are made and dropped when they are
// freed. It lives in host memory, not in the pool: the pool's blocks stay those the
// dictionary takes.
#pragma once
#include <cstdint>
#include <vector>

#include "records/dictionary.h"

class FieldIndex {
 public:
  // Indexes the table up to its end entry (the first field number 0xFFFF). Its parts are
  // 1 and 2, the only ones a table holds.
  void build(FieldDescriptor* table);
  void clear() { *this = FieldIndex{}; }

  // The first descriptor in table order whose part is `part` (0 any) and whose field number
  // is `field` (0 any), or null; what a walk of the table from its start finds.
  FieldDescriptor* find(int16_t part, int16_t field) const;

  // A stretch of the record buffer that clearing a part fills with one byte.
  struct Fill {
    uint8_t* place;
    uint32_t length;
    uint8_t byte;
  };
  // What clearing part 1 or 2 does, field by field from the part's first descriptor while
  // the part lasts in table order: its buffered fields blanked (text) or zeroed, in
  // stretches of adjacent fields with the same byte, and the flags of its fields with a
  // saved copy (the only ones that can be Y) turned from Y into N.
  const std::vector<Fill>& clearing(int part) const { return parts_[part].fills; }
  const std::vector<FieldDescriptor*>& cleared_flags(int part) const { return parts_[part].flags; }
  // Every descriptor with a saved copy, in table order: the only ones that can be tracked.
  const std::vector<FieldDescriptor*>& with_saved_copy() const { return saved_; }

 private:
  struct Entry {
    uint32_t key = 0;        // field number x 256 + part (0: any)
    uint16_t position = 0;   // of the descriptor, plus one; 0: the entry is empty
  };
  struct Part {
    std::vector<Fill> fills;
    std::vector<FieldDescriptor*> flags;
  };
  static uint32_t key_of(uint16_t field, uint8_t part) { return uint32_t{field} << 8 | part; }
  uint32_t first_slot(uint32_t key) const { return (key * 0x9E3779B1u) >> shift_; }
  void enter(uint32_t key, uint16_t position);
  void note_clearing(int part);

  FieldDescriptor* table_ = nullptr;
  // Open addressing with linear probing, at most half full.
  std::vector<Entry> entries_;
  uint32_t mask_ = 0;
  int shift_ = 32;
  Part parts_[3];
  std::vector<FieldDescriptor*> saved_;
};
