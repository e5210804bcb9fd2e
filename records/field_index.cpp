// The field index of one open file: a hash of (field number, part) to the first descriptor
// in table order, and the parts' clearing worked out once.
#include "records/field_index.h"

void FieldIndex::build(FieldDescriptor* table) {
  clear();
  table_ = table;
  int count = 0;
  while (table[count].field != kDescriptorEndField) ++count;
  // Each descriptor brings at most two keys (its field in its part and in any part), the
  // parts' first descriptors three more.
  const uint32_t keys = 2 * static_cast<uint32_t>(count) + 3;
  uint32_t size = 8;
  shift_ = 29;
  while (size < 2 * keys) {
    size *= 2;
    --shift_;
  }
  entries_.assign(size, Entry{});
  mask_ = size - 1;
  for (int i = 0; i < count; ++i) {
    const FieldDescriptor& d = table[i];
    const auto position = static_cast<uint16_t>(i + 1);
    enter(key_of(d.field, d.part), position);
    enter(key_of(d.field, 0), position);
    enter(key_of(0, d.part), position);
    enter(key_of(0, 0), position);
    if (d.saved != nullptr) saved_.push_back(&table[i]);
  }
  note_clearing(1);
  note_clearing(2);
}

// Keeps the entry of an earlier descriptor: the first match in table order.
void FieldIndex::enter(uint32_t key, uint16_t position) {
  for (uint32_t slot = first_slot(key);; slot = (slot + 1) & mask_) {
    Entry& e = entries_[slot];
    if (e.position == 0) {
      e = Entry{key, position};
      return;
    }
    if (e.key == key) return;
  }
}

FieldDescriptor* FieldIndex::find(int16_t part, int16_t field) const {
  if (part < 0 || part > UINT8_MAX || entries_.empty()) return nullptr;
  const uint32_t key = key_of(static_cast<uint16_t>(field), static_cast<uint8_t>(part));
  for (uint32_t slot = first_slot(key);; slot = (slot + 1) & mask_) {
    const Entry& e = entries_[slot];
    if (e.position == 0) return nullptr;
    if (e.key == key) return table_ + (e.position - 1);
  }
}

void FieldIndex::note_clearing(int part) {
  Part& p = parts_[part];
  for (FieldDescriptor* d = find(static_cast<int16_t>(part), 0); d != nullptr && d->field != kDescriptorEndField && d->part == part; ++d) {
    if (d->place != nullptr) {
      const uint8_t byte = d->type == 'T' ? ' ' : 0;
      // Fields that follow each other in the buffer, filled alike, are one stretch: filled in
      // the same order, a stretch ends as its fields one by one would.
      if (!p.fills.empty() && p.fills.back().byte == byte && p.fills.back().place + p.fills.back().length == d->place) {
        p.fills.back().length += d->length;
      } else {
        p.fills.push_back(Fill{d->place, d->length, byte});
      }
    }
    if (d->saved != nullptr) p.flags.push_back(d);
  }
}
