// Loading a report format's print layout (in memory, or its value entries only with the
// items read from the file band by band), the bands' headers and items in file order, band
// information for paging, and freeing the layout.
#include <cstring>
#include <utility>

#include "records/byte_order.h"
#include "records/file_service.h"
#include "core/show_message.h"
#include "records/pool.h"
#include "records/record_file.h"
#include "core/format.h"
#include "report/report.h"
#include "report/report_state.h"
#include "core/app_state.h"
#include "shell/company.h"
#include "core/text_value.h"

namespace {

constexpr int16_t kContextLoad = 62;
constexpr int16_t kContextBandInfo = 67;
constexpr int16_t kNoFormat = 55;
constexpr int16_t kNoBand = 52;
constexpr int kReadChunk = 256;           // records read per file-service call
constexpr int kHeaderLength = 16;
constexpr int kHeaderLastUsed = 12;

struct LayoutBlocks {
  void* items = nullptr;
  void* slots = nullptr;
  void* entries = nullptr;
  int32_t format_start = 0;               // record of the format header
  int16_t slot_count = 0;
  int16_t next_slot = 0;
};
LayoutBlocks blocks;

// Read-only storage for program fields beyond the slots the format header counts.
alignas(8) const uint8_t kSpareSlot[kValueSlotBytes] = {};

void to_item(const uint8_t* record, ScreenItem* item) {
  item->screen = record[PL_BAND];
  item->type = record[PL_TYPE];
  item->row = record[PL_LINE];
  item->col = record[PL_COLUMN];
  item->value = nullptr;
  std::memcpy(item->data, record + 8, sizeof item->data);
}

bool of_format(const uint8_t* record) {
  return !is_free_mark(record, kLayoutRecordLength) && record[PL_PROGRAM] == app.program_number &&
         record[PL_FORMAT] == report_state().format_number;
}

bool program_field(const ScreenItem& item) {
  return item.type == PL_ITEM_FIELD && item.at(kFieldSource) == 'V';
}

// The next free value slot, or the spare one once the header's count is used up.
void* take_slot() {
  LayoutControl& block = report_block();
  if (blocks.next_slot >= blocks.slot_count) return const_cast<uint8_t*>(kSpareSlot);
  return block.value_slots + kValueSlotBytes * blocks.next_slot++;
}

// Gives every program field of the table its band's slot for its number (a map from
// number to slot, cleared at each new band).
void assign_slots(ScreenItem* table, int32_t count) {
  void* map[256] = {};
  int band = -1;
  for (int32_t i = 0; i < count; ++i) {
    ScreenItem& item = table[i];
    if (item.screen != band) {
      std::memset(map, 0, sizeof map);
      band = item.screen;
    }
    if (!program_field(item)) continue;
    void*& slot = map[layout_field_key(get_be16(&item.at(kFieldNumber)))];
    if (slot == nullptr) slot = take_slot();
    item.value = slot;
  }
}

// Reads the format's records into the table (records of another format end it). Gives 0 or
// the read's result; *taken receives the items kept.
int16_t read_format_items(int16_t handle, int32_t records, ScreenItem* table, int32_t* taken) {
  static uint8_t chunk[kReadChunk * kLayoutRecordLength];
  *taken = 0;
  int16_t result = fs_seek(handle, blocks.format_start * kLayoutRecordLength);
  for (int32_t done = 0; result == 0 && done < records;) {
    const int32_t count = records - done < kReadChunk ? records - done : kReadChunk;
    result = fs_read(chunk, -1, static_cast<int16_t>(count * kLayoutRecordLength), handle);
    for (int32_t i = 0; result == 0 && i < count; ++i) {
      const uint8_t* record = chunk + i * kLayoutRecordLength;
      if (!of_format(record)) return 0;
      to_item(record, &table[(*taken)++]);
    }
    done += count;
  }
  return result;
}

void index_bands(ScreenItem* table) {
  ReportState& state = report_state();
  std::memset(state.band_start, 0, sizeof state.band_start);
  for (ScreenItem* item = table; item->screen != kEndScreen; ++item)
    if (state.band_start[item->screen] == nullptr) state.band_start[item->screen] = item;
}

// Memory mode. Gives 0, the read's result, or 1 when the table does not fit the pool.
int16_t load_items(int16_t handle, int32_t records) {
  LayoutControl& block = report_block();
  const uint32_t bytes = static_cast<uint32_t>(records + 2) * sizeof(ScreenItem);
  auto* table = static_cast<ScreenItem*>(pool_alloc_aligned(bytes, alignof(ScreenItem), &blocks.items));
  if (table == nullptr) return 1;
  int32_t taken = 0;
  const int16_t result = read_format_items(handle, records, table, &taken);
  if (result != 0) {
    pool_free(blocks.items);
    blocks.items = nullptr;
    return result;
  }
  std::memset(&table[taken], 0xFF, sizeof table[taken]);
  table[taken].value = nullptr;
  assign_slots(table, taken);
  index_bands(table);
  block.items = table;
  return 0;
}

// Disk mode: one value entry per band and field number. Gives 0 or the read's result.
int16_t load_value_entries(int16_t handle, int32_t records) {
  LayoutControl& block = report_block();
  const int32_t room = blocks.slot_count + 1;
  auto* entries = static_cast<LayoutValueEntry*>(pool_alloc_aligned(
      static_cast<uint32_t>(room) * sizeof(LayoutValueEntry), alignof(LayoutValueEntry), &blocks.entries));
  if (entries == nullptr) out_of_memory(kContextLoad, static_cast<uint16_t>(room * sizeof(LayoutValueEntry)));
  int32_t used = 0;
  uint8_t record[kLayoutRecordLength];
  for (int32_t r = 0; r < records; ++r) {
    const int16_t result = fs_read(record, blocks.format_start + r, kLayoutRecordLength, handle);
    if (result != 0) {
      pool_free(blocks.entries);
      blocks.entries = nullptr;
      return result;
    }
    if (!of_format(record)) break;
    ScreenItem item;
    to_item(record, &item);
    if (!program_field(item)) continue;
    const uint8_t key = layout_field_key(get_be16(&item.at(kFieldNumber)));
    bool known = false;
    for (int32_t e = 0; e < used && !known; ++e)
      known = entries[e].band == item.screen && entries[e].field == key;
    if (known || used + 1 >= room) continue;
    LayoutValueEntry& entry = entries[used++];
    entry.marker = 'V';
    entry.band = item.screen;
    entry.field = key;
    entry.width = item.at(kFieldWidth);
    entry.decimals = item.at(kFieldDecimals);
    entry.option = item.at(kFieldType) == 'T' ? 'S' : item.at(kFieldRounding);
    entry.value = take_slot();
  }
  std::memset(&entries[used], 0xFF, sizeof entries[used]);
  entries[used].value = nullptr;
  block.variable_entries = entries;
  block.handle = handle;
  return 0;
}

// Gives the failure after its message (context 62) and leaves the block reset.
int16_t fail(int16_t handle, int16_t result, const char* text) {
  if (handle >= 0) fs_close(handle);
  report_block().handle = -1;
  free_layout();
  return show_message(kContextLoad, result, text);
}

// The value entry of a program field read from the file, or null.
void* entry_value(const ScreenItem& item) {
  for (LayoutValueEntry* e = report_block().variable_entries; e != nullptr && e->marker != kValueEntryEnd; ++e)
    if (e->band == item.screen && e->field == layout_field_key(get_be16(&item.at(kFieldNumber))))
      return e->value;
  return const_cast<uint8_t*>(kSpareSlot);
}

// Disk mode: finds band `band`'s header and gives its record number, or 0.
int32_t find_band_record(uint8_t band, uint8_t* record) {
  LayoutControl& block = report_block();
  const uint8_t key[PL_KEY_LENGTH] = {app.program_number, report_state().format_number, band, 0, 0};
  const int32_t found = search_sorted_first(1, block.count, key, PL_KEY_LENGTH, record,
                                            kLayoutRecordLength, 0, block.handle, 0, 0);
  return found > 0 ? found : 0;
}

// Calls `visit` for every record of the band after its header, in file order, as items;
// stops early when it gives false.
template <class Visit>
void walk_band(uint8_t band, Visit visit) {
  LayoutControl& block = report_block();
  if (block.items != nullptr) {
    for (ScreenItem* item = report_state().band_start[band]; item != nullptr && item->screen == band; ++item)
      if (!visit(*item)) return;
    return;
  }
  if (block.variable_entries == nullptr || block.handle < 0) return;
  uint8_t record[kLayoutRecordLength];
  int32_t at = find_band_record(band, record);
  if (at == 0) return;
  for (;;) {
    ScreenItem item;
    to_item(record, &item);
    if (program_field(item)) item.value = entry_value(item);
    if (!visit(item)) return;
    if (++at > block.count || fs_read(record, at, kLayoutRecordLength, block.handle) != 0 ||
        !of_format(record) || record[PL_BAND] != band)
      return;
  }
}

}  // namespace

int16_t open_layout_file(int16_t* handle, char* shown) {
  *handle = -1;
  char name[kFileNameLength];
  if (company_number_valid(app.company_number)) {
    format_string(shown, kLayoutNameLength, "%4s%2sPL.DAT", app.application_code, app.company_number);
    const int16_t result = directory_file_name(name, sizeof name, "AUSER", shown)
                               ? fs_open(name, 0, handle) : static_cast<int16_t>(FS_BAD_PATH);
    if (result != FS_NOT_FOUND) return result;
  }
  format_string(shown, kLayoutNameLength, "%4s00PL.DAT", app.application_code);
  if (!directory_file_name(name, sizeof name, "AFILES", shown)) return FS_BAD_PATH;
  return fs_open(name, 0, handle);
}

int16_t load_print_layout() {
  free_layout();
  ReportState& state = report_state();
  char shown[kLayoutNameLength];
  int16_t handle = -1;
  int16_t result = open_layout_file(&handle, shown);
  if (result != 0) return fail(handle, result, shown);
  uint8_t header[kHeaderLength];
  result = fs_read(header, 0, kHeaderLength, handle);
  if (result != 0) return fail(handle, result, shown);
  const int32_t n = get_be32(header + kHeaderLastUsed);
  if (state.format_number == 0 || n < 1) return fail(handle, kNoFormat, "");
  uint8_t record[kLayoutRecordLength];
  const uint8_t key[PL_KEY_LENGTH] = {app.program_number, state.format_number, 0, 0, 0};
  const int32_t start = search_sorted_first(1, n, key, PL_KEY_LENGTH, record, kLayoutRecordLength,
                                            0, handle, 0, 0);
  if (start < 0) return fail(handle, static_cast<int16_t>(-start), shown);
  if (start == 0) return fail(handle, kNoFormat, "");
  LayoutControl& block = report_block();
  block.count = n;
  blocks.format_start = start;
  state.line_width = record[PL_WIDTH] > kMaxLineWidth ? kMaxLineWidth : record[PL_WIDTH];
  state.page_length = record[PL_PAGE_LENGTH];
  state.foot_lines = record[PL_FOOT_LINES];
  // The format's records end with the file, whatever its header claims.
  int32_t records = get_be16(record + PL_RECORDS);
  if (records < 1) records = 1;
  if (records > n - start + 1) records = n - start + 1;
  blocks.slot_count = static_cast<int16_t>(get_be16(record + PL_FIELDS) > 4096 ? 4096 : get_be16(record + PL_FIELDS));
  const uint32_t slot_bytes = static_cast<uint32_t>(blocks.slot_count) * kValueSlotBytes + 16;
  block.value_slots = static_cast<uint8_t*>(pool_alloc_aligned(slot_bytes, alignof(double), &blocks.slots));
  if (block.value_slots == nullptr) out_of_memory(kContextLoad, static_cast<uint16_t>(slot_bytes > UINT16_MAX ? UINT16_MAX : slot_bytes));
  block.value_slot_bytes = static_cast<int32_t>(slot_bytes);
  result = load_items(handle, records);
  if (result == 0) {
    fs_close(handle);
    block.handle = -1;
    return 0;
  }
  if (result == 1) result = load_value_entries(handle, records);
  if (result != 0) return fail(handle, result, shown);
  return 0;
}

void free_layout() {
  LayoutControl& block = report_block();
  if (block.handle >= 0) fs_close(block.handle);
  // A block reset by the start of a program lost its tables with the pool: nothing to free.
  const std::pair<void**, const void*> held[] = {{&blocks.items, block.items},
                                                  {&blocks.entries, block.variable_entries},
                                                  {&blocks.slots, block.value_slots}};
  for (const auto& [pool_block, table] : held)
    if (*pool_block != nullptr && table != nullptr) pool_free(*pool_block);
  blocks = LayoutBlocks{};
  ReportState& state = report_state();
  std::memset(state.band_start, 0, sizeof state.band_start);
  // The device belongs to the output, which close_report_output releases.
  const int16_t output = block.output_handle;
  const uint8_t device = block.device;
  reset_report_layout();
  block.output_handle = output;
  block.device = device;
}

bool layout_loaded() {
  const LayoutControl& block = report_block();
  return block.items != nullptr || block.variable_entries != nullptr || block.handle >= 0;
}

BandHeader fetch_band(uint8_t band) {
  BandHeader header;
  walk_band(band, [&](const ScreenItem& item) {
    if (item.row == 0 && item.type == PL_HEADER) {
      header.found = true;
      header.kind = item.at(PL_KIND) == kBandRepeating ? kBandRepeating : kBandNormal;
      header.lines = item.at(PL_BAND_LINES);
    } else if (item.row == 0 && item.type == PL_REPETITION) {
      const uint8_t count = item.at(PL_REPEATS);
      header.repetitions = count < 1 ? 1 : count > kMaxRepetitions ? kMaxRepetitions : count;
      for (int k = 0; k < header.repetitions; ++k) header.offsets[k] = item.at(PL_OFFSETS + k);
    } else if (item.row > 0) {
      header.has_items = true;
      return false;
    }
    return true;
  });
  if (!header.found) return BandHeader{};
  if (header.kind != kBandRepeating) header.repetitions = 1;
  return header;
}

void for_each_band_item(uint8_t band, uint8_t line, void (*place)(const ScreenItem&, void*),
                        void* context) {
  walk_band(band, [&](const ScreenItem& item) {
    if (item.row > 0 && (line == 0 || item.row == line)) place(item, context);
    return line == 0 || item.row <= line;
  });
}

int16_t band_info(int16_t band, BandInfo* info) {
  *info = BandInfo{};
  const BandHeader header = band >= 0 && band < kBands ? fetch_band(static_cast<uint8_t>(band)) : BandHeader{};
  if (!header.found) return show_message(kContextBandInfo, kNoBand, "");
  const ReportState& state = report_state();
  const int usable = state.page_length - state.foot_lines;
  info->usable_lines = static_cast<int16_t>(usable < 0 ? 0 : usable);
  info->lines_on_page = state.lines_on_page;
  info->band_lines = header.lines;
  info->repetitions = header.kind == kBandRepeating ? header.repetitions : 0;
  return 0;
}
