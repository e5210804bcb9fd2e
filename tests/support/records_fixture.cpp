// Test helper of the record-files room: record files, a dictionary and a keyed fixture.
#include "tests/support/records_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/dos_file.h"
#include "records/byte_order.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "records/index_node.h"

namespace records_test {

namespace {

// Adds up the lengths of the fields flagged 'P' or 'S'. In the keyed fixture that is the code,
// plus the name when it has its own index.
int saved_size(const std::vector<FieldSpec>& fields) {
  int size = 0;
  for (const FieldSpec& f : fields) {
    if (f.key_flag == 'P' || f.key_flag == 'S') size += f.length;
  }
  return size;
}

// Splits a field list into numbered blocks of kDictionaryBlockEntries. One field more than fits
// gives block 0 full and block 1 with a single entry; an empty list gives no block at all.
void append_blocks(std::vector<Record>& out, uint8_t file, uint8_t part,
                   const std::vector<FieldSpec>& fields) {
  for (size_t first = 0, block = 0; first < fields.size(); first += kDictionaryBlockEntries, ++block) {
    Record r(kDictionaryRecordLength, 0);
    r[DICT_FILE] = file;
    r[DICT_PART] = part;
    r[DICT_BLOCK] = static_cast<uint8_t>(block);
    const size_t used = std::min<size_t>(kDictionaryBlockEntries, fields.size() - first);
    for (size_t e = 0; e < used; ++e) {
      const FieldSpec& f = fields[first + e];
      uint8_t* entry = r.data() + DICT_ENTRIES + e * DICT_ENTRY_SIZE;
      put_be16(entry + DICT_ENTRY_FIELD, f.number);
      entry[DICT_ENTRY_KEY_FLAG] = static_cast<uint8_t>(f.key_flag);
      entry[DICT_ENTRY_TYPE] = static_cast<uint8_t>(f.type);
      entry[DICT_ENTRY_LENGTH] = f.length;
    }
    put_be16(r.data() + DICT_ENTRIES_USED, static_cast<uint16_t>(used));
    out.push_back(r);
  }
}

// A fixture that cannot be written is no test: says why (the service's result, the errno
// and DOS error behind it, the handles open) and stops with a crash report.
[[noreturn]] void fixture_failed(const char* call, const std::string& path, int16_t result) {
  std::fprintf(stderr, "records fixture: %s %s gave %d (errno %d, DOS error %d); handles open:",
               call, path.c_str(), result, platform::last_errno(), platform::last_dos_error());
  for (int16_t h = 0; h < platform::kHandleCount; ++h)
    if (platform::dos_handle_open(h)) std::fprintf(stderr, " %d (fd %d)", h, platform::dos_host_fd(h));
  std::fprintf(stderr, "\n");
  std::abort();
}

// Puts records[n] at record number n, so the header that callers place first becomes record 0 and
// slots count from 1. Each record is brought to record_length: a shorter one is padded with zeros,
// a longer one cut. Any failure but that of the close stops the program.
void write_through_services(const std::string& path, const std::vector<Record>& records,
                            int record_length) {
  std::string name = path;
  int16_t handle = -1;
  if (const int16_t result = fs_create(name.data(), 1, &handle); result != FS_OK)
    fixture_failed("creating", path, result);
  for (size_t n = 0; n < records.size(); ++n) {
    Record r = records[n];
    r.resize(static_cast<size_t>(record_length), 0);
    if (const int16_t result = fs_write(r.data(), static_cast<int32_t>(n),
                                        static_cast<int16_t>(record_length), handle);
        result != FS_OK) {
      fixture_failed("writing", path, result);
    }
  }
  fs_close(handle);
}

// Gives just the 16 bytes of the four big-endian numbers; write_through_services() pads them to
// the file's record length, which must therefore be at least 16.
Record header_record(const int32_t header[4]) {
  Record r(16);
  for (int i = 0; i < 4; ++i) put_be32(r.data() + 4 * i, header[i]);
  return r;
}

}  // namespace

// For each file, in order of number, gives one record describing the file, then the blocks of its
// header fields (part 1) and of its data fields (part 2). The describing record keeps part and
// block 0, so the whole list ascends by file, part and block.
std::vector<Record> dictionary_records(const std::vector<FileSpec>& files) {
  std::vector<FileSpec> sorted = files;
  std::sort(sorted.begin(), sorted.end(),
            [](const FileSpec& a, const FileSpec& b) { return a.number < b.number; });
  std::vector<Record> out;
  for (const FileSpec& f : sorted) {
    Record r(kDictionaryRecordLength, 0);
    r[DICT_FILE] = f.number;
    put_be16(r.data() + DICT_RECORD_LENGTH, f.record_length);
    put_be16(r.data() + DICT_FIELD_COUNT,
             static_cast<uint16_t>(f.header_fields.size() + f.data_fields.size()));
    put_be16(r.data() + DICT_SAVED_SIZE,
             static_cast<uint16_t>(saved_size(f.header_fields) + saved_size(f.data_fields)));
    r[DICT_PATH_INDEX] = f.path_index;
    r[DICT_KIND] = static_cast<uint8_t>(f.kind);
    // Keys beyond kDictionaryKeyEntries are dropped, since the table in the record has no room for
    // them.
    for (size_t k = 0; k < f.keys.size() && k < kDictionaryKeyEntries; ++k) {
      r[DICT_KEY_TABLE + DICT_KEY_ENTRY_SIZE * k + DICT_KEY_FILE] = f.keys[k].first;
      r[DICT_KEY_TABLE + DICT_KEY_ENTRY_SIZE * k + DICT_KEY_KIND] = static_cast<uint8_t>(f.keys[k].second);
    }
    out.push_back(r);
    append_blocks(out, f.number, 1, f.header_fields);
    append_blocks(out, f.number, 2, f.data_fields);
  }
  return out;
}

void write_record_file(const std::string& path, int record_length, const int32_t header[4],
                       const std::vector<Record>& records) {
  std::vector<Record> all{header_record(header)};
  all.insert(all.end(), records.begin(), records.end());
  write_through_services(path, all, record_length);
}

void write_dictionary(const std::string& path, const std::vector<FileSpec>& files) {
  const std::vector<Record> records = dictionary_records(files);
  const auto n = static_cast<int32_t>(records.size());
  // Describes a full file: three records give {4, 3, 3, 3}, with the next free slot just past the
  // last one.
  const int32_t header[4] = {n + 1, n, n, n};
  write_record_file(path, kDictionaryRecordLength, header, records);
}

// Makes an empty file: the next free slot is 1, nothing is in use, and every slot up to capacity
// is filled with 0xFF, the pattern of a free record.
void write_data_file(const std::string& path, int record_length, int32_t capacity) {
  const int32_t header[4] = {1, 0, capacity, 0};
  write_record_file(path, record_length, header,
                    std::vector<Record>(static_cast<size_t>(capacity),
                                        Record(static_cast<size_t>(record_length), 0xFF)));
}

void write_index_file(const std::string& path, int key_length, int max_keys, int32_t nodes,
                      int max_height) {
  // A node has 6 bytes before its entries, and each entry is a key and a 4-byte child. Keys of 8
  // bytes, four to a node, need 6 + 4 * 12 = 54 bytes. The lower limit lets node 0 hold the
  // header.
  const int node_size = std::max(kHeaderBytes, 2 + 4 + max_keys * (key_length + 4));
  Record header(static_cast<size_t>(node_size), 0);
  put_be32(header.data() + kHeaderFreeStart, 1);
  put_be32(header.data() + kHeaderProvided, nodes);
  put_be16(header.data() + kHeaderKeyLength, static_cast<uint16_t>(key_length));
  put_be16(header.data() + kHeaderMaxKeys, static_cast<uint16_t>(max_keys));
  put_be16(header.data() + kHeaderMaxHeight, static_cast<uint16_t>(max_height));
  header[kHeaderDamaged] = 'N';
  std::vector<Record> all{header};
  // The header is already element 0, so the resize adds exactly `nodes` free nodes after it.
  all.resize(static_cast<size_t>(nodes) + 1, Record(static_cast<size_t>(node_size), 0xFF));
  write_through_services(path, all, node_size);
}

void write_path_table(const std::string& directory, const std::vector<std::string>& entries) {
  const auto n = static_cast<int32_t>(entries.size());
  const int32_t header[4] = {n + 1, n, n, n};
  std::vector<Record> records;
  for (const std::string& e : entries) {
    Record r(52, 0);
    // At most 51 of the 52 bytes are copied, so a zero always ends the path, even one that was
    // cut.
    std::copy_n(e.begin(), std::min<size_t>(e.size(), 51), r.begin());
    records.push_back(r);
  }
  write_record_file(directory + "UTPATHTB.DAT", 52, header, records);
}

// Describes the data file and its one or two indexes. The name's flag must go with the index: 'S'
// when it exists, blank otherwise, which also keeps the name out of the saved size. The index
// record lengths follow the node formula of write_index_file(), so max_keys has to be the same in
// both.
std::vector<FileSpec> keyed_files(bool name_index, int max_keys) {
  std::vector<std::pair<uint8_t, char>> keys{{kIndexFile, 'S'}};
  if (name_index) keys.emplace_back(kNameIndexFile, 'S');
  FileSpec data{kDataFile, kDataRecordLength, 'M', 1, keys,
                {{1, 'J', 4}, {2, 'J', 4}, {3, 'J', 4}, {4, 'J', 4}},
                {{kCode, 'T', kCodeLength, 'S'}, {kName, 'T', kNameLength, name_index ? 'S' : ' '}, {kAmount, 'F', 4},
                 {kCount, 'I', 2}, {kTotal, 'J', 4}, {kRate, 'D', 8}, {kFlag, 'Y', 1}}};
  FileSpec index{kIndexFile, static_cast<uint16_t>(2 + 4 + max_keys * (kKeyLength + 4)), 'I', 1, {},
                 {}, {{kCode, 'T', kCodeLength}}};
  if (!name_index) return {data, index};
  FileSpec names{kNameIndexFile, static_cast<uint16_t>(2 + 4 + max_keys * (kNameKeyLength + 4)), 'I', 1, {},
                 {}, {{kName, 'T', kNameLength}}};
  return {data, index, names};
}

// The path table's only entry is the directory itself, the entry 1 that every file in
// keyed_files() names as its path. Capacity, nodes and max_keys shape the files here, so a later
// rebuild needs matching values.
void write_keyed_fixture(const std::string& directory, int32_t capacity, int32_t index_nodes,
                         bool name_index, int max_keys) {
  write_path_table(directory, {directory});
  write_dictionary(directory + "QPAY01FR.DAT", keyed_files(name_index, max_keys));
  write_data_file(directory + "QPAY0101.DAT", kDataRecordLength, capacity);
  write_index_file(directory + "QPAY0102.DAT", kKeyLength, max_keys, index_nodes);
  if (name_index) write_index_file(directory + "QPAY0103.DAT", kNameKeyLength, max_keys, index_nodes);
}

// The entries point at this object's own handles, which open() fills through them. File number 0
// ends the list, so without a name index the third entry already ends it and name_index is left
// alone.
KeyedFiles::KeyedFiles(bool with_name_index)
    : list{{kDataFile, 0, 0, &data}, {kIndexFile, 0, 0, &index},
           {static_cast<int16_t>(with_name_index ? kNameIndexFile : 0), 0, 0, with_name_index ? &name_index : nullptr},
           {0, 0, 0, nullptr}} {}

int16_t KeyedFiles::open() { return open_file_list("QPAY", "01", list); }

void KeyedFiles::close() { close_file_list(list); }

// Reads the files through the record operations, unlike keyed_state(), and stops at the first
// failure with its code in c.failure. The header is read only when all slots went well.
KeyedContents read_keyed_contents(KeyedFiles& files, int32_t capacity) {
  KeyedContents c;
  for (int32_t slot = 1; slot <= capacity && c.failure == 0; ++slot) {
    const int16_t live = record_is_live(slot, files.data);
    // A result of 0 is a slot without a record and is passed over; anything else but
    // REC_SLOT_IN_USE is taken as a failure.
    if (live == 0) continue;
    if (live != REC_SLOT_IN_USE) {
      c.failure = live;
      break;
    }
    int32_t record = slot;
    c.failure = record_op(2, &record, files.data, 'g');
    char code[kCodeLength + 1];
    field_get(2, kCode, code, files.data);
    // emplace does not replace an entry, so the first slot of a code stays and each later one
    // counts in twice. The same code in slots 2 and 5 leaves slot 2 on file and twice at 1.
    c.twice += !c.on_file.emplace(code, slot).second;
    c.highest = slot;
  }
  if (c.failure == 0) c.failure = read_header(&c.header, files.data);
  uint8_t text[kKeyLength] = {};
  // Walks the index in key order: the first search has an empty key, and each later one starts
  // from the full key that the last search left in text. The full length matters, because it
  // includes the record number that tells equal codes apart. A result of 0 or less ends the walk.
  for (int32_t r = index_search(text, 0, 0, files.index); r > 0;
       r = index_search(text, kKeyLength, 1, files.index)) {
    // Only the code is kept as the map's key, so of several entries with one code the last one
    // walked remains.
    c.indexed[std::string(reinterpret_cast<char*>(text), kCodeLength)] = r;
  }
  return c;
}

}  // namespace records_test
