// Compiled dictionary records, both ways.
#include "tools/dictionary_file.h"

#include <algorithm>

#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "tools/file_writer.h"

// Converts a dictionary to fixed-length records and back. Each file gives one file record,
// followed by blocks of field entries for part 1 and then part 2. Reading depends on that order,
// since a block is added to the file record read last. A second pass then completes the indexes
// from the files that describe them. Names and descriptions are not stored, so a dictionary read
// back lacks them.
std::vector<std::string> dictionary_records(const Dictionary& dict) {
  std::vector<std::string> out;
  for (const FileDef& f : dict.files) {
    // The zero fill carries meaning: part 0 marks a file record for the reader, and a zero key
    // number ends the key table.
    std::string r(kDictionaryRecordLength, '\0');
    r[DICT_FILE] = static_cast<char>(f.number);
    put_be16(&r[DICT_RECORD_LENGTH], static_cast<uint16_t>(f.record_length));
    put_be16(&r[DICT_FIELD_COUNT], static_cast<uint16_t>(f.fields.size()));
    int saved = 0;
    for (const FieldDef& d : f.fields)
      if (d.key_flag == 'P' || d.key_flag == 'S') saved += d.width;
    // The sum of the widths of the fields flagged P or S, in both parts.
    put_be16(&r[DICT_SAVED_SIZE], static_cast<uint16_t>(saved));
    r[DICT_PATH_INDEX] = static_cast<char>(f.path_index);
    r[DICT_KIND] = f.kind;
    for (size_t k = 0; k < f.keys.size(); ++k) {
      r[DICT_KEY_TABLE + DICT_KEY_ENTRY_SIZE * k + DICT_KEY_FILE] = static_cast<char>(f.keys[k]);
      r[DICT_KEY_TABLE + DICT_KEY_ENTRY_SIZE * k + DICT_KEY_KIND] = dict.index(f.keys[k])->kind;
    }
    out.push_back(r);
    for (int part = 1; part <= 2; ++part) {
      std::vector<const FieldDef*> fields;
      for (const FieldDef& d : f.fields)
        if (d.part == part) fields.push_back(&d);
      // With room for 10 entries, 23 fields would make blocks 0, 1 and 2 holding 10, 10 and 3. A
      // part without fields writes no block.
      for (size_t start = 0, block = 0; start < fields.size(); start += kDictionaryBlockEntries, ++block) {
        std::string b(kDictionaryRecordLength, '\0');
        b[DICT_FILE] = static_cast<char>(f.number);
        b[DICT_PART] = static_cast<char>(part);
        b[DICT_BLOCK] = static_cast<char>(block);
        size_t n = std::min<size_t>(kDictionaryBlockEntries, fields.size() - start);
        for (size_t i = 0; i < n; ++i) {
          const FieldDef& d = *fields[start + i];
          char* e = &b[DICT_ENTRIES + DICT_ENTRY_SIZE * i];
          put_be16(e + DICT_ENTRY_FIELD, static_cast<uint16_t>(d.number));
          e[DICT_ENTRY_KEY_FLAG] = d.key_flag;
          e[DICT_ENTRY_TYPE] = d.type;
          e[DICT_ENTRY_LENGTH] = static_cast<char>(d.width);
        }
        put_be16(&b[DICT_ENTRIES_USED], static_cast<uint16_t>(n));
        out.push_back(b);
      }
    }
  }
  return out;
}

int16_t write_dictionary(const std::string& path, const Dictionary& dict) {
  return write_sorted_file(path, kDictionaryRecordLength, dictionary_records(dict));
}

// A failure to read the records returns its own code and leaves the problem text alone; content
// that does not hold together returns -1 with the text set.
int16_t read_dictionary(const std::string& path, Dictionary& dict, std::string& problem) {
  std::vector<std::string> records;
  int16_t rc = read_all_records(path, kDictionaryRecordLength, records);
  if (rc != 0) return rc;
  if (records.empty()) {
    problem = "no header record";
    return -1;
  }
  int32_t last = get_be32(&records[0][HDR_LAST_USED]);
  // Record 0 is the header, so a last used number of 5 needs at least 6 records.
  if (last < 0 || static_cast<size_t>(last) >= records.size()) {
    problem = "header names " + std::to_string(last) + " records, the file holds fewer";
    return -1;
  }
  // From here on a failure leaves the dictionary partly filled; the failures above leave it as it
  // was.
  dict.files.clear();
  dict.indexes.clear();
  for (int32_t n = 1; n <= last; ++n) {
    const std::string& r = records[n];
    // Read as unsigned, because where char is signed a file number such as 200 would come out as
    // -56.
    int file = static_cast<uint8_t>(r[DICT_FILE]);
    int part = static_cast<uint8_t>(r[DICT_PART]);
    if (part == 0) {
      FileDef f;
      f.number = file;
      f.record_length = get_be16(&r[DICT_RECORD_LENGTH]);
      f.path_index = static_cast<uint8_t>(r[DICT_PATH_INDEX]);
      f.kind = r[DICT_KIND];
      // There is no source line here, so the record number takes its place.
      f.line = n;
      for (int k = 0; k < kDictionaryKeyEntries; ++k) {
        int key = static_cast<uint8_t>(r[DICT_KEY_TABLE + DICT_KEY_ENTRY_SIZE * k + DICT_KEY_FILE]);
        // Either 0 or 255 ends the key table; entries after it are not looked at.
        if (key == 0 || key == 255) break;
        f.keys.push_back(key);
        IndexDef x;
        x.number = key;
        x.data_file = file;
        x.kind = r[DICT_KEY_TABLE + DICT_KEY_ENTRY_SIZE * k + DICT_KEY_KIND];
        dict.indexes.push_back(x);
      }
      dict.files.push_back(f);
      continue;
    }
    if (dict.files.empty() || dict.files.back().number != file || part > 2) {
      problem = "record " + std::to_string(n) + " is a field block without its file record";
      return -1;
    }
    FileDef& f = dict.files.back();
    int used = get_be16(&r[DICT_ENTRIES_USED]);
    // Checked before the loop, as a larger count would read entries beyond the block's room.
    if (used > kDictionaryBlockEntries) {
      problem = "record " + std::to_string(n) + " claims " + std::to_string(used) + " entries";
      return -1;
    }
    for (int i = 0; i < used; ++i) {
      const char* e = &r[DICT_ENTRIES + DICT_ENTRY_SIZE * i];
      FieldDef d;
      d.number = get_be16(e + DICT_ENTRY_FIELD);
      // A zero flag byte becomes a blank in memory.
      d.key_flag = e[DICT_ENTRY_KEY_FLAG] ? e[DICT_ENTRY_KEY_FLAG] : ' ';
      d.type = e[DICT_ENTRY_TYPE];
      d.width = static_cast<uint8_t>(e[DICT_ENTRY_LENGTH]);
      d.part = part;
      f.fields.push_back(d);
    }
  }
  // Waits until all files are in, because an index's own file record may come after that of its
  // data file. An index without a file record keeps no fields.
  for (IndexDef& x : dict.indexes) {
    const FileDef* idx = dict.file(x.number);
    if (!idx) continue;
    // The key length starts at 4 and adds each field's width, so fields of 6 and 2 give 12.
    x.key_length = 4;
    for (const FieldDef& d : idx->fields) {
      x.fields.push_back(d.number);
      x.key_length += d.width;
    }
    x.node_size = idx->record_length;
  }
  return 0;
}
