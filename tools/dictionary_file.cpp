// Compiled dictionary records, both ways.
#include "tools/dictionary_file.h"

#include <algorithm>

#include "records/byte_order.h"
#include "records/dictionary.h"
#include "tools/file_writer.h"

namespace {

constexpr int DR_FILE = 0, DR_PART = 1, DR_BLOCK = 2, DR_LENGTH = 2, DR_FIELDS = 20,
              DR_SAVED = 24, DR_PATH = 28, DR_KIND = 31, DR_KEYS = 34, DR_ENTRIES = 4,
              DR_USED = 146;
constexpr int kEntriesPerBlock = 23, kEntryLength = 6, kKeyTableEntries = 7;

}  // namespace

std::vector<std::string> dictionary_records(const Dictionary& dict) {
  std::vector<std::string> out;
  for (const FileDef& f : dict.files) {
    std::string r(kDictionaryRecordLength, '\0');
    r[DR_FILE] = static_cast<char>(f.number);
    put_be16(&r[DR_LENGTH], static_cast<uint16_t>(f.record_length));
    put_be16(&r[DR_FIELDS], static_cast<uint16_t>(f.fields.size()));
    int saved = 0;
    for (const FieldDef& d : f.fields)
      if (d.key_flag == 'P' || d.key_flag == 'S') saved += d.width;
    put_be16(&r[DR_SAVED], static_cast<uint16_t>(saved));
    r[DR_PATH] = static_cast<char>(f.path_index);
    r[DR_KIND] = f.kind;
    for (size_t k = 0; k < f.keys.size(); ++k) {
      r[DR_KEYS + 2 * k] = static_cast<char>(f.keys[k]);
      r[DR_KEYS + 2 * k + 1] = dict.index(f.keys[k])->kind;
    }
    out.push_back(r);
    for (int part = 1; part <= 2; ++part) {
      std::vector<const FieldDef*> fields;
      for (const FieldDef& d : f.fields)
        if (d.part == part) fields.push_back(&d);
      for (size_t start = 0, block = 0; start < fields.size(); start += kEntriesPerBlock, ++block) {
        std::string b(kDictionaryRecordLength, '\0');
        b[DR_FILE] = static_cast<char>(f.number);
        b[DR_PART] = static_cast<char>(part);
        b[DR_BLOCK] = static_cast<char>(block);
        size_t n = std::min<size_t>(kEntriesPerBlock, fields.size() - start);
        for (size_t i = 0; i < n; ++i) {
          const FieldDef& d = *fields[start + i];
          char* e = &b[DR_ENTRIES + kEntryLength * i];
          put_be16(e, static_cast<uint16_t>(d.number));
          e[2] = d.key_flag;
          e[3] = d.type;
          e[4] = static_cast<char>(d.width);
        }
        put_be16(&b[DR_USED], static_cast<uint16_t>(n));
        out.push_back(b);
      }
    }
  }
  return out;
}

int16_t write_dictionary(const std::string& path, const Dictionary& dict) {
  return write_sorted_file(path, kDictionaryRecordLength, dictionary_records(dict));
}

int16_t read_dictionary(const std::string& path, Dictionary& dict, std::string& problem) {
  std::vector<std::string> records;
  int16_t rc = read_all_records(path, kDictionaryRecordLength, records);
  if (rc != 0) return rc;
  if (records.empty()) {
    problem = "no header record";
    return -1;
  }
  int32_t last = get_be32(&records[0][12]);
  if (last < 0 || static_cast<size_t>(last) >= records.size()) {
    problem = "header names " + std::to_string(last) + " records, the file holds fewer";
    return -1;
  }
  dict.files.clear();
  dict.indexes.clear();
  for (int32_t n = 1; n <= last; ++n) {
    const std::string& r = records[n];
    int file = static_cast<uint8_t>(r[DR_FILE]);
    int part = static_cast<uint8_t>(r[DR_PART]);
    if (part == 0) {
      FileDef f;
      f.number = file;
      f.record_length = get_be16(&r[DR_LENGTH]);
      f.path_index = static_cast<uint8_t>(r[DR_PATH]);
      f.kind = r[DR_KIND];
      f.line = n;
      for (int k = 0; k < kKeyTableEntries; ++k) {
        int key = static_cast<uint8_t>(r[DR_KEYS + 2 * k]);
        if (key == 0 || key == 255) break;
        f.keys.push_back(key);
        IndexDef x;
        x.number = key;
        x.data_file = file;
        x.kind = r[DR_KEYS + 2 * k + 1];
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
    int used = get_be16(&r[DR_USED]);
    if (used > kEntriesPerBlock) {
      problem = "record " + std::to_string(n) + " claims " + std::to_string(used) + " entries";
      return -1;
    }
    for (int i = 0; i < used; ++i) {
      const char* e = &r[DR_ENTRIES + kEntryLength * i];
      FieldDef d;
      d.number = get_be16(e);
      d.key_flag = e[2] ? e[2] : ' ';
      d.type = e[3];
      d.width = static_cast<uint8_t>(e[4]);
      d.part = part;
      f.fields.push_back(d);
    }
  }
  for (IndexDef& x : dict.indexes) {
    const FileDef* idx = dict.file(x.number);
    if (!idx) continue;
    x.key_length = 4;
    for (const FieldDef& d : idx->fields) {
      x.fields.push_back(d.number);
      x.key_length += d.width;
    }
    x.node_size = idx->record_length;
  }
  return 0;
}
