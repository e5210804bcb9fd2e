// Line chains: the bounded walks, the insertion point, the changes of a chain in a
// crash-tolerant order under the owner's mark with their undoing, the settling of a change
// cut short, and the page placement.
#include "payroll/line_chain.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/show_message.h"
#include "payroll/maintenance_frame.h"
#include "platform/signals.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "records/region_lock.h"

namespace {

constexpr size_t kWcKeyStart = 2;
constexpr size_t kWcKeyLength = 6;
constexpr size_t kPayUnionByte = 8;
constexpr size_t kDeductionUnionByte = 2;

void put_item(int item, uint8_t* key) {
  key[0] = static_cast<uint8_t>((item >> 8) & 0xFF);
  key[1] = static_cast<uint8_t>(item & 0xFF);
}

int32_t get_long(int16_t field, int16_t handle) {
  int32_t value = 0;
  field_get(PART_DATA, field, &value, handle);
  return value;
}

int16_t put_long(int16_t field, int32_t value, int16_t handle) {
  return field_put(PART_DATA, field, &value, handle);
}

int16_t damaged(const LineChain& chain) {
  if (chain.looking) return LINE_CHANGED_ELSEWHERE;
  return show_message(0, MSG_CHAIN_DAMAGED, data_file_name(chain.file));
}

// True when area 2 of the file holds a free slot's bytes.
bool area_is_free(int16_t handle) {
  const FieldDescriptor* area = find_descriptor(PART_DATA, 0, handle);
  const OpenFile* file = open_file(handle);
  return area == nullptr || area->place == nullptr || file == nullptr ||
         is_free_mark(area->place, file->record_length);
}

// The bytes of area 2 of a file, kept while the area serves other records, and put back.
struct AreaCopy {
  std::vector<uint8_t> bytes;
  int16_t handle;
  explicit AreaCopy(int16_t file) : handle(file) {
    size_t length = 0;
    if (const uint8_t* place = area_place(handle, &length)) bytes.assign(place, place + length);
  }
  void restore() const { restore(bytes); }
  void restore(const std::vector<uint8_t>& kept) const {
    size_t length = 0;
    uint8_t* place = area_place(handle, &length);
    if (place != nullptr && kept.size() == length) std::copy(kept.begin(), kept.end(), place);
  }
  // Where area 2 of the file lies, and its length; null without one.
  static uint8_t* area_place(int16_t handle, size_t* length) {
    const FieldDescriptor* area = find_descriptor(PART_DATA, 0, handle);
    const OpenFile* file = open_file(handle);
    if (area == nullptr || area->place == nullptr || file == nullptr) return nullptr;
    *length = file->record_length;
    return area->place;
  }
};

int16_t lock_waiting(int32_t record, int16_t handle) {
  int16_t result;
  while ((result = lock_record(record, handle)) == MSG_HELD_ELSEWHERE) retry_pause();
  return result;
}

// The owner's first and last fields as the file holds them, read into area 2 of the owner
// file, waiting while another station holds it ('G') or not ('g'). Gives 0 or the read's
// failure.
int16_t read_owner(const LineChain& chain, int32_t* first, int32_t* last, char read = 'G') {
  int32_t owner = chain.owner;
  const int16_t result = record_op(PART_DATA, &owner, chain.owner_file, read);
  if (result != 0) return result;
  *first = get_long(chain.fields.first, chain.owner_file);
  *last = get_long(chain.fields.last, chain.owner_file);
  return 0;
}

// The owner's first and last fields, written when they differ from what it holds; *written
// (when given) tells whether they were, *before what they held. Gives 0 or the failure.
int16_t write_owner(const LineChain& chain, int32_t first, int32_t last, bool* written = nullptr,
                    std::pair<int32_t, int32_t>* before = nullptr) {
  int32_t held_first = 0, held_last = 0;
  int16_t result = read_owner(chain, &held_first, &held_last);
  if (result != 0 || (held_first == first && held_last == last)) return result;
  if (before != nullptr) *before = {held_first, held_last};
  put_long(chain.fields.first, first, chain.owner_file);
  put_long(chain.fields.last, last, chain.owner_file);
  int32_t owner = chain.owner;
  result = record_op(PART_DATA, &owner, chain.owner_file, 'P');
  if (written != nullptr) *written = result == 0;
  return result;
}

// Sets a link field of `line` (G, put, P), locked for the rewrite when `lock`. With
// `expected` given, a field that does not hold it is damage: nothing is written. *before
// (when given) receives what the field held.
constexpr int32_t kAny = -1;
int16_t rewrite(const LineChain& chain, int32_t line, int16_t field, int32_t value, bool lock,
                int32_t expected, int32_t* before) {
  if (lock) {
    const int16_t locked = lock_waiting(line, chain.file);
    if (locked != 0) return show_message(0, locked, "");
  }
  int16_t result = read_chain_line(chain, line);
  if (result == 0 && expected != kAny && get_long(field, chain.file) != expected)
    result = damaged(chain);
  if (result == 0) {
    if (before != nullptr) *before = get_long(field, chain.file);
    put_long(field, value, chain.file);
    result = record_op(PART_DATA, &line, chain.file, 'P');
  }
  if (lock) unlock_record(line, chain.file);
  return result;
}

// One change of a chain, between its mark and its end: every write it made, so that a
// change that cannot be completed is undone in reverse order. The mark goes into the
// owner's last field before the first write, and the owner's first field goes with it
// when the change has moved it already; the end writes the chain's ends, which clears it.
class ChainChange {
 public:
  explicit ChainChange(LineChain& chain)
      : deferral_(), chain_(chain), first_(chain.first), last_(chain.last) {}

  // The mark naming `line`, which stays in the chain (a move) or goes unless the chain
  // reaches it (an add, a delete).
  int16_t mark(int32_t line, bool stays) {
    if (line < 1 || line > kMaxMarkedLine) return damaged(chain_);
    mark_ = -(2 * line + (stays ? 1 : 0));
    return write_ends(mark_);
  }
  // Sets a link field of `line`; see rewrite.
  int16_t set(int32_t line, int16_t field, int32_t value, bool lock, int32_t expected = kAny) {
    int32_t before = 0;
    const int16_t result = rewrite(chain_, line, field, value, lock, expected, &before);
    if (result == 0) patches_.push_back({Patch::kField, line, field, before, lock, {}});
    return result;
  }
  // Rewrites `line` in one write with its links and, with `store`, the fields that puts.
  int16_t relink(int32_t line, int32_t previous, int32_t next, void (*store)()) {
    int16_t result = read_chain_line(chain_, line);
    if (result != 0) return result;
    const AreaCopy before(chain_.file);
    if (store != nullptr) store();
    put_long(chain_.previous_field, previous, chain_.file);
    put_long(chain_.next_field, next, chain_.file);
    result = record_op(PART_DATA, &line, chain_.file, 'P');
    if (result == 0) patches_.push_back({Patch::kBytes, line, 0, 0, false, before.bytes});
    return result;
  }
  // The line added into its slot: undone by its delete.
  void added(int32_t line) { patches_.push_back({Patch::kAdded, line, 0, 0, false, {}}); }
  // The chain's ends as chain.first and chain.last hold them, clearing the mark. When they
  // cannot be written, chain.last holds the mark, so that the next change settles first.
  int16_t end() {
    const int16_t result = write_ends(chain_.last);
    if (result != 0) keep_mark();
    return result;
  }
  // The mark stays on file: chain.last holds it too.
  void keep_mark() { chain_.last = mark_; }
  // Puts back what was written, in reverse order; the ends as they were, unmarked, last.
  // The first write of the undoing that fails ends it: the mark stays for the next user,
  // and chain.last holds it, so that this station's next change settles the chain first.
  void undo() {
    int16_t result = 0;
    for (auto p = patches_.rbegin(); p != patches_.rend() && result == 0; ++p) {
      int32_t line = p->line;
      if (p->kind == Patch::kField) {
        result = rewrite(chain_, line, p->field, p->before, p->lock, kAny, nullptr);
      } else if (p->kind == Patch::kAdded) {
        result = record_op(PART_DATA, &line, chain_.file, 'D');
      } else if (p->kind == Patch::kEnds) {
        result = write_owner(chain_, p->field_first, p->before);
      } else if ((result = read_chain_line(chain_, line)) == 0) {
        AreaCopy(chain_.file).restore(p->bytes);
        result = record_op(PART_DATA, &line, chain_.file, 'P');
      }
    }
    const bool marked = result != 0 && mark_ != 0;
    patches_.clear();
    chain_.first = first_;
    chain_.last = marked ? mark_ : last_;
  }

  static constexpr int32_t kMaxMarkedLine = (INT32_MAX - 1) / 2;

 private:
  // A link field rewritten, a whole line as it was, a line added, or the owner's ends as
  // they were (field_first and before).
  struct Patch {
    enum Kind { kField, kBytes, kAdded, kEnds } kind;
    int32_t line;
    int16_t field;
    int32_t before;
    bool lock;
    std::vector<uint8_t> bytes;
    int32_t field_first = 0;
  };
  // The owner's first field from chain.first and its last field `last`.
  int16_t write_ends(int32_t last) {
    bool written = false;
    std::pair<int32_t, int32_t> before;
    const int16_t result = write_owner(chain_, chain_.first, last, &written, &before);
    if (written) {
      Patch p{Patch::kEnds, 0, 0, before.second, false, {}};
      p.field_first = before.first;
      patches_.push_back(p);
    }
    return result;
  }

  // A terminal closed meanwhile ends the process once the change is done.
  const platform::SignalDeferral deferral_;
  LineChain& chain_;
  int32_t first_, last_;
  int32_t mark_ = 0;
  std::vector<Patch> patches_;
};

// Points the chain at chain.line, a live line in no chain, behind chain.current, whose next
// line is `taken`: first the line itself when `own_links` (a line moved, written once with
// its links and the fields `store` puts; a new line was written with its links), then the
// neighbours; the owner's ends are the change's end. Gives 0 or the failure.
int16_t point_at_line(ChainChange& change, LineChain& chain, int32_t taken, bool own_links,
                      void (*store)() = nullptr) {
  int16_t result = 0;
  if (own_links) result = change.relink(chain.line, chain.current, taken, store);
  if (result == 0) {
    if (chain.current != 0) result = change.set(chain.current, chain.next_field, chain.line, false);
    else chain.first = chain.line;
  }
  if (result == 0) {
    if (taken != 0) result = change.set(taken, chain.previous_field, chain.line, false);
    else chain.last = chain.line;
  }
  return result;
}

// The line that follows chain.current (the first line when it is 0), read to check it is
// the chain's. Gives 0 with *taken, or the failure.
int16_t line_after_current(const LineChain& chain, int32_t* taken) {
  if (chain.current == 0) {
    *taken = chain.first;
  } else {
    const int16_t result = read_chain_line(chain, chain.current);
    if (result != 0) return result;
    *taken = get_long(chain.next_field, chain.file);
  }
  return *taken != 0 ? read_chain_line(chain, *taken) : 0;
}

// Marks the change of chain.line and takes the line out of the chain: neighbours pointed
// past it (a first line leaves the first field in the mark's write). The next links say
// which line comes before it: a line before it that does not lead to it, or a first line
// that is not it, is damage. Gives 0 with *previous and *next its neighbours, or the
// failure.
int16_t point_past_line(ChainChange& change, LineChain& chain, bool stays, int32_t* previous,
                        int32_t* next) {
  int16_t result = read_chain_line(chain, chain.line);
  if (result != 0) return result;
  *previous = get_long(chain.previous_field, chain.file);
  *next = get_long(chain.next_field, chain.file);
  if (*previous == 0 && chain.first != chain.line) return damaged(chain);
  if (*previous == 0) chain.first = *next;
  result = change.mark(chain.line, stays);
  if (result == 0 && *previous != 0)
    result = change.set(*previous, chain.next_field, *next, true, chain.line);
  if (result == 0) {
    if (*next != 0) result = change.set(*next, chain.previous_field, *previous, true);
    else chain.last = *previous;
  }
  return result;
}

int compare_keys(const LineOrder& order, const uint8_t* a, const uint8_t* b) {
  return std::memcmp(a, b, static_cast<size_t>(order.length));
}

// The key of a line of the chain, read into area 2.
int16_t key_of_line(const LineChain& chain, const LineOrder& order, int32_t line, uint8_t* key) {
  const int16_t result = read_chain_line(chain, line);
  if (result == 0) order.key_of(chain.file, key);
  return result;
}

}  // namespace

void pay_line_key(int item, const char* wc_code, int union_number, uint8_t* key) {
  std::memset(key, 0, kLineKeyLength);
  put_item(item, key);
  size_t length = std::min(std::strlen(wc_code), kWcKeyLength);
  while (length > 0 && wc_code[length - 1] == ' ') --length;
  std::memcpy(key + kWcKeyStart, wc_code, length);
  key[kPayUnionByte] = static_cast<uint8_t>(union_number);
}

void deduction_line_key(int item, int union_number, uint8_t* key) {
  std::memset(key, 0, kLineKeyLength);
  put_item(item, key);
  key[kDeductionUnionByte] = static_cast<uint8_t>(union_number);
}

void pay_line_key_of(int16_t line_file, uint8_t* key) {
  int16_t item = 0;
  char code[kWcKeyLength + 1] = {};
  uint8_t union_number = 0;
  field_get(PART_DATA, LN_PAY_TYPE, &item, line_file);
  field_get(PART_DATA, LN_WC_CODE, code, line_file);
  field_get(PART_DATA, LN_UNION, &union_number, line_file);
  pay_line_key(static_cast<uint16_t>(item), code, union_number, key);
}

void deduction_line_key_of(int16_t line_file, uint8_t* key) {
  int16_t item = 0;
  uint8_t union_number = 0;
  field_get(PART_DATA, LN_DEDUCTION_TYPE, &item, line_file);
  field_get(PART_DATA, LN_UNION, &union_number, line_file);
  deduction_line_key(static_cast<uint16_t>(item), union_number, key);
}

LineChain line_chain(int16_t line_file, const ChainFields& fields, int16_t owner_file,
                     int32_t owner, uint8_t owner_kind) {
  LineChain chain;
  chain.file = line_file;
  chain.fields = fields;
  chain.owner_file = owner_file;
  chain.owner = owner;
  chain.owner_kind = owner_kind;
  chain.first = get_long(fields.first, owner_file);
  chain.last = get_long(fields.last, owner_file);
  chain.capacity = read_capacity(line_file);
  return chain;
}

namespace {

// The read of read_chain_line; a line that is not the chain's gives 225 without a word.
int16_t read_quietly(const LineChain& chain, int32_t line) {
  if (line < 1 || line > chain.capacity) return MSG_CHAIN_DAMAGED;
  const int16_t result = record_op(PART_DATA, &line, chain.file, 'G');
  if (result != 0) return result;
  uint8_t kind = 0;
  field_get(PART_DATA, chain.fields.owner_kind, &kind, chain.file);
  if (area_is_free(chain.file) || kind != chain.owner_kind ||
      get_long(LN_OWNER, chain.file) != chain.owner)
    return MSG_CHAIN_DAMAGED;
  return 0;
}

}  // namespace

int16_t read_chain_line(const LineChain& chain, int32_t line) {
  const int16_t result = read_quietly(chain, line);
  return result == MSG_CHAIN_DAMAGED ? damaged(chain) : result;
}

namespace {

// Walks the chain from its first line, at most the capacity, handing each line read into
// area 2 of the line file to `visit`. Gives 0 or the failure of read_chain_line.
int16_t walk_chain(const LineChain& chain, const std::function<void(int32_t line)>& visit) {
  int32_t steps = 0;
  for (int32_t line = chain.first; line != 0; ++steps) {
    if (steps >= chain.capacity) return damaged(chain);
    const int16_t result = read_chain_line(chain, line);
    if (result != 0) return result;
    visit(line);
    line = get_long(chain.next_field, chain.file);
  }
  return 0;
}

}  // namespace

int16_t chain_lines(const LineChain& chain, std::vector<int32_t>* lines) {
  lines->clear();
  return walk_chain(chain, [lines](int32_t line) { lines->push_back(line); });
}

int16_t look_along_chain(LineChain& chain, const std::function<void(int32_t line)>& visit) {
  constexpr int kWalks = 3;
  chain.looking = true;
  for (int walk = 1;; ++walk) {
    int16_t result = walk_chain(chain, visit);
    if (result != LINE_CHANGED_ELSEWHERE) return result;
    if (walk == kWalks) return show_message(0, MSG_CHAIN_DAMAGED, data_file_name(chain.file));
    if (record_is_live(chain.owner, chain.owner_file) == 0) return show_message(0, MSG_NOT_ON_FILE, "");
    if ((result = read_owner(chain, &chain.first, &chain.last, 'g')) != 0) return result;
    visit(0);
  }
}

int16_t settle_chain(LineChain& chain) {
  if (!is_chain_mark(chain.last) || chain.looking) return 0;
  const platform::SignalDeferral deferral;
  // The ends as the file holds them: a change of this station whose undoing failed may
  // have left them other than it knows.
  int16_t result = read_owner(chain, &chain.first, &chain.last);
  if (result != 0 || !is_chain_mark(chain.last)) return result;
  const int64_t mark = -int64_t{chain.last};
  const auto marked = static_cast<int32_t>(mark / 2);
  const bool stays = mark % 2 != 0;
  std::vector<int32_t> lines;
  result = chain_lines(chain, &lines);
  if (result != 0) return result;
  auto reached = [&lines](int32_t line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  if (!reached(marked) && read_quietly(chain, marked) == 0) {
    const int32_t previous = get_long(chain.previous_field, chain.file);
    const int32_t next = get_long(chain.next_field, chain.file);
    if (stays) {
      // A line being moved goes where its own links place it: its old place before the
      // write that moved it, its new one after, their two lines neighbours either way.
      auto at = lines.begin();
      if (previous != 0) {
        at = std::find(lines.begin(), lines.end(), previous);
        if (at != lines.end()) ++at;
      }
      const bool placed = previous == 0 || reached(previous);
      if (placed && (at == lines.end() ? 0 : *at) == next) {
        if (previous != 0) result = rewrite(chain, previous, chain.next_field, marked, false, kAny, nullptr);
        if (result != 0) return result;
        lines.insert(at, marked);
      }
    } else {
      // An add or a delete cut short: the line and those its next links lead to that no
      // walk reaches (the rest of a chain being deleted), deleted from the last on.
      std::vector<int32_t> gone;
      for (int32_t line = marked; line != 0 && !reached(line) && static_cast<int32_t>(gone.size()) < chain.capacity &&
                                  std::find(gone.begin(), gone.end(), line) == gone.end() &&
                                  read_quietly(chain, line) == 0;
           line = get_long(chain.next_field, chain.file))
        gone.push_back(line);
      for (auto g = gone.rbegin(); g != gone.rend() && result == 0; ++g) {
        int32_t line = *g;
        result = record_op(PART_DATA, &line, chain.file, 'D');
      }
      if (result != 0) return result;
    }
  }
  // The previous links and the ends from the forward walk; the last write clears the mark.
  for (size_t n = 0; n < lines.size(); ++n) {
    const int32_t before = n == 0 ? 0 : lines[n - 1];
    result = read_chain_line(chain, lines[n]);
    if (result == 0 && get_long(chain.previous_field, chain.file) != before)
      result = rewrite(chain, lines[n], chain.previous_field, before, false, kAny, nullptr);
    if (result != 0) return result;
  }
  chain.first = lines.empty() ? 0 : lines.front();
  chain.last = lines.empty() ? 0 : lines.back();
  return write_owner(chain, chain.first, chain.last);
}

int16_t find_insertion_point(LineChain& chain, const LineOrder& order, const uint8_t* key,
                             int32_t skip) {
  uint8_t other[kMaxLineKeyLength];
  int32_t steps = 0;
  const int16_t settled = settle_chain(chain);
  if (settled != 0) return settled;
  for (int32_t line = chain.last; line != 0; ++steps) {
    if (steps >= chain.capacity) return damaged(chain);
    const int16_t result = key_of_line(chain, order, line, other);
    if (result != 0) return result;
    const int32_t previous = get_long(chain.previous_field, chain.file);
    if (line != skip) {
      const int compared = compare_keys(order, key, other);
      if (compared == 0) return LINE_DUPLICATE;
      if (compared > 0) {
        chain.current = line;
        return 0;
      }
    }
    line = previous;
  }
  chain.current = 0;
  return 0;
}

namespace {

// A free slot of the line file, held locked: > 0, or the negated failure (31 when the file
// is full, reported). The header is read under its lock; the search runs without it, so a
// slot found free is looked at again once it is locked: another station may have filled it
// in between, and none can while this one holds it.
int32_t reserve_slot(const LineChain& chain) {
  RecordHeader header{};
  int16_t result = lock_header(chain.file);
  if (result != 0) return -report_record_error(result, chain.file);
  result = read_header(&header, chain.file);
  unlock_record(0, chain.file);
  if (result != 0) return -result;
  if (header.in_use >= header.capacity) return -report_record_error(REC_FULL, chain.file);
  for (;;) {
    const int32_t slot = find_free_slot(&header, chain.file);
    if (slot < 0) return slot;
    result = record_is_live(slot, chain.file);
    if (result == 0) return slot;
    unlock_record(slot, chain.file);
    if (result != REC_SLOT_IN_USE) return -report_record_error(result, chain.file);
    header.next_free = slot < header.capacity ? slot + 1 : 1;
  }
}

}  // namespace

int16_t link_line(LineChain& chain) {
  // The new line's bytes wait while the area serves to look at the chain.
  const AreaCopy built(chain.file);
  int16_t result = settle_chain(chain);
  int32_t taken = 0;
  if (result == 0) result = line_after_current(chain, &taken);
  if (result != 0) return result;
  // The slot is chosen first, so that the mark can name it before the line is written.
  const int32_t slot = reserve_slot(chain);
  if (slot < 0) return static_cast<int16_t>(-slot);
  chain.line = slot;
  ChainChange change(chain);
  result = change.mark(slot, false);
  if (result == 0) {
    built.restore();
    put_long(chain.previous_field, chain.current, chain.file);
    put_long(chain.next_field, taken, chain.file);
    result = add_record_at(PART_DATA, slot, chain.file);
    if (result == 0) change.added(slot);
  }
  if (result == 0) result = point_at_line(change, chain, taken, false);
  if (result == 0) result = change.end();
  if (result != 0) change.undo();
  unlock_record(slot, chain.file);
  return result;
}

int16_t unlink_line(LineChain& chain) {
  int16_t result = settle_chain(chain);
  if (result != 0) return result;
  ChainChange change(chain);
  int32_t previous = 0, next = 0;
  result = point_past_line(change, chain, false, &previous, &next);
  int32_t line = chain.line;
  if (result == 0) result = record_op(PART_DATA, &line, chain.file, 'D');
  if (result != 0) {
    change.undo();
    return result;
  }
  // The line is gone: the change is done. An end that cannot be written leaves the mark,
  // and the next user takes the ends from the forward walk.
  change.end();
  return 0;
}

namespace {

// Moves chain.line behind chain.current, rewritten with the fields `store` puts (null:
// none) in the write that gives it its new links: out of its place, written with its new
// links and fields, then pointed at. Gives 0, or the failure with the chain as it was.
int16_t relocate(LineChain& chain, void (*store)()) {
  const int32_t place = chain.current;
  int32_t taken = 0;
  int16_t result = line_after_current(chain, &taken);
  if (result != 0) return result;
  ChainChange change(chain);
  int32_t previous = 0, next = 0;
  result = point_past_line(change, chain, true, &previous, &next);
  if (result == 0) {
    // The line that followed the new place may have been the moved line's neighbour.
    chain.current = place;
    if (taken == chain.line) taken = next;
    result = point_at_line(change, chain, taken, true, store);
  }
  if (result == 0) result = change.end();
  if (result != 0) {
    change.undo();
    chain.current = place;
  }
  return result;
}

}  // namespace

int16_t move_line(LineChain& chain) {
  const int16_t result = settle_chain(chain);
  if (result != 0) return result;
  return chain.current == chain.line ? 0 : relocate(chain, nullptr);
}

int16_t change_line(LineChain& chain, void (*store)()) {
  int16_t result = settle_chain(chain);
  int32_t line = chain.line;
  if (result == 0) result = read_chain_line(chain, line);
  if (result != 0) return result;
  if (chain.current != get_long(chain.previous_field, chain.file) && chain.current != line)
    return relocate(chain, store);
  store();
  return record_op(PART_DATA, &line, chain.file, 'P');
}

int16_t delete_chain(LineChain& chain) {
  std::vector<int32_t> lines;
  int16_t result = settle_chain(chain);
  if (result == 0) result = chain_lines(chain, &lines);
  if (result != 0 || lines.empty()) return result;
  // The mark's write empties the chain; the lines go from the last on, so that those not
  // yet deleted are those the mark's line leads to.
  ChainChange change(chain);
  chain.first = chain.last = 0;
  result = change.mark(lines.front(), false);
  if (result != 0) {
    change.undo();
    return result;
  }
  for (size_t n = lines.size(); n-- > 0;) {
    int32_t line = lines[n];
    result = record_op(PART_DATA, &line, chain.file, 'D');
    if (result == 0) continue;
    // The lines up to this one are the owner's chain again.
    chain.first = lines.front();
    chain.last = lines[n];
    if (n + 1 == lines.size() || rewrite(chain, lines[n], chain.next_field, 0, false, kAny, nullptr) == 0)
      change.end();
    else
      change.keep_mark();
    return result;
  }
  // Every line is gone; an end that cannot be written leaves the mark for the next user.
  change.end();
  return 0;
}

int16_t delete_chains(LineChain* chains, int count) {
  std::vector<int32_t> lines;
  for (int c = 0; c < count; ++c) {
    const int16_t result = chain_lines(chains[c], &lines);
    if (result != 0) return result;
  }
  for (int c = 0; c < count; ++c) {
    const int16_t result = delete_chain(chains[c]);
    if (result != 0) return result;
  }
  return 0;
}

int16_t fill_page(const LineChain& chain, LinePage& page) {
  std::fill(page.rows, page.rows + kMaxPageRows, 0);
  int32_t line = chain.first;
  // A page start that is no line of the chain any more was removed at another station.
  if (page.start != 0 && read_quietly(chain, page.start) == 0) {
    const int32_t next = get_long(chain.next_field, chain.file);
    if (next != 0) line = next;
  }
  int16_t result = 0;
  int row = 0;
  for (; row < page.size && line != 0; ++row) {
    // A line met twice is a chain that runs in a circle.
    result = std::find(page.rows, page.rows + row, line) != page.rows + row
                 ? damaged(chain)
                 : read_chain_line(chain, line);
    if (result != 0) break;
    page.rows[row] = line;
    line = get_long(chain.next_field, chain.file);
  }
  page.start = row == page.size ? page.rows[page.size - 1] : 0;
  return result;
}

int16_t place_page_after_insertion(const LineChain& chain, const LineOrder& order,
                                   LinePage& page) {
  uint8_t added[kMaxLineKeyLength], other[kMaxLineKeyLength];
  int16_t result = key_of_line(chain, order, chain.line, added);
  if (result != 0) return result;
  const int32_t added_previous = get_long(chain.previous_field, chain.file);
  const bool was_full = page.full();
  const int32_t row_1 = page.rows[0];
  int32_t start = 0;
  if (row_1 != 0) {
    result = key_of_line(chain, order, row_1, other);
    if (result != 0) return result;
    const int32_t row_1_previous = get_long(chain.previous_field, chain.file);
    if (compare_keys(order, added, other) < 0) {
      start = added_previous;
    } else if (!was_full) {
      start = row_1_previous;
    } else {
      result = key_of_line(chain, order, page.rows[page.size - 1], other);
      if (result != 0) return result;
      start = compare_keys(order, added, other) > 0 ? added_previous : row_1_previous;
    }
  }
  page.start = start;
  result = fill_page(chain, page);
  if (result != 0) return result;
  if (std::find(page.rows, page.rows + page.size, chain.line) != page.rows + page.size)
    return 0;
  page.start = added_previous;
  return fill_page(chain, page);
}

int16_t place_page_after_removal(const LineChain& chain, LinePage& page, int row,
                                 int32_t previous) {
  if (row == 1 || page.rows[0] == 0) {
    page.start = row == 1 ? previous : 0;
    return 0;
  }
  const int16_t result = read_chain_line(chain, page.rows[0]);
  if (result != 0) return result;
  page.start = get_long(chain.previous_field, chain.file);
  return 0;
}
