// Opening file lists through the dictionary, its failures, and field access by number.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits.h>
#include <string>
#include <vector>

#include "records/byte_order.h"
#include "records/file_service.h"
#include "records/pool.h"
#include "tests/unit/records/records_test_base.h"

namespace records_test {
namespace {

// Writes small dictionary and data files to a temporary directory, opens them as a list and checks
// the descriptors, field buffers, keys and failure reports that result. files.open() yields the
// data and index handles, which the field calls use to reach a descriptor and through it the bytes
// in the record buffer. A test that needs a different dictionary writes the fixture first, then
// its own QPAY01FR.DAT over it, and only then opens, because the descriptors are built at open.
// The table of open files and the pool are shared by the whole process, so tests that loop over
// several layouts run SetUp() and TearDown() in each pass.
class DictionaryTest : public RecordsTest {
 protected:
  void write_fixture() { write_keyed_fixture(dir.path(), 4, 8); }
  void open_keyed() {
    write_fixture();
    ASSERT_EQ(files.open(), 0);
  }
  // Whether the pool is (nearly) empty: nothing of a failed list may stay behind.
  static bool pool_nearly_empty() {
    // Asks for one large block, which fails if a leftover table or buffer takes up too much of the
    // pool. A very small leftover could still go unnoticed. The block is freed at once so that the
    // check itself leaves nothing behind.
    void* probe = pool_alloc(64000);
    if (probe == nullptr) return false;
    pool_free(probe);
    return true;
  }
  // Points straight into the record buffer, so tests see the stored form and not what field_get
  // converts. The field must exist in part 2, as the result of the look-up is used without a null
  // check.
  const uint8_t* stored(uint16_t field) { return find_descriptor(2, field, files.data)->place; }

  KeyedFiles files;
};

TEST_F(DictionaryTest, FieldsStoreAndReadByType) {
  open_keyed();
  auto be32 = [](int32_t v) {
    Record r(4);
    put_be32(r.data(), v);
    return r;
  };
  // Doubles are stored in the machine's own byte order, unlike the integers, which are stored high
  // byte first.
  auto host = [](double v) {
    Record r(8);
    std::memcpy(r.data(), &v, 8);
    return r;
  };
  // Fixed point keeps four decimals in a 32-bit integer: 12.34567 becomes 123456.7, is rounded to
  // 123457 and reads back as 12.3457. A value too large is held at INT32_MAX, so 1e12 reads back
  // as 214748.3647. Text is padded with spaces to the field's length or cut there, 26 letters
  // becoming 20, and -2 in 16 bits is stored as FF FE.
  struct Case {
    const char* name;
    uint16_t field;
    double real;            // D and F
    int32_t integer;        // I, J
    const char* text;       // T and raw
    Record bytes;           // as stored in the record
    double real_back;
    const char* text_back;
  } cases[] = {
      {"text padded", kCode, 0, 0, "ABC", Record{'A', 'B', 'C', ' ', ' ', ' '}, 0, "ABC   "},
      {"text cut", kName, 0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
       Record(reinterpret_cast<const uint8_t*>("ABCDEFGHIJKLMNOPQRST"),
              reinterpret_cast<const uint8_t*>("ABCDEFGHIJKLMNOPQRST") + 20),
       0, "ABCDEFGHIJKLMNOPQRST"},
      {"fixed point", kAmount, 12.34567, 0, nullptr, be32(123457), 12.3457, nullptr},
      {"fixed point negative", kAmount, -3.5, 0, nullptr, be32(-35000), -3.5, nullptr},
      {"fixed point beyond 32 bits", kAmount, 1e12, 0, nullptr, be32(INT32_MAX), 214748.3647,
       nullptr},
      {"16-bit", kCount, 0, -2, nullptr, Record{0xFF, 0xFE}, 0, nullptr},
      {"32-bit", kTotal, 0, 70000, nullptr, be32(70000), 0, nullptr},
      {"double rounded", kRate, 1.234567, 0, nullptr, host(1.2346), 1.2346, nullptr},
      {"raw byte", kFlag, 0, 0, "Z", Record{'Z'}, 0, "Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FieldDescriptor* d = find_descriptor(2, c.field, files.data);
    ASSERT_NE(d, nullptr);
    // A 16-bit field needs the address of a real 16-bit value. Pointing at the 32-bit one would
    // pick up its low or high half depending on the machine's byte order.
    const auto i16 = static_cast<int16_t>(c.integer);
    // field_put takes an untyped pointer and no size, so what it points to must match the
    // descriptor's type. A text in the case wins over the numbers, which also covers the raw byte.
    const void* value = c.text != nullptr ? static_cast<const void*>(c.text)
                        : d->type == 'I'  ? static_cast<const void*>(&i16)
                        : d->type == 'J'  ? static_cast<const void*>(&c.integer)
                                          : static_cast<const void*>(&c.real);
    ASSERT_EQ(field_put(2, c.field, value, files.data), 0);
    EXPECT_EQ(Record(stored(c.field), stored(c.field) + d->length), c.bytes);
    char back[32] = {};
    ASSERT_EQ(field_get(2, c.field, back, files.data), 0);
    if (c.text_back != nullptr) {
      EXPECT_EQ(std::string(back, d->length), c.text_back);
      if (d->type == 'T') {
        // The byte after the text must be NUL, so a caller's buffer needs one byte more than the
        // field: 7 for the 6-character code.
        EXPECT_EQ(back[d->length], '\0');
      }
    } else if (d->type == 'I') {
      int16_t v;
      // Copied and not cast, since a char array need not be aligned for the number.
      std::memcpy(&v, back, 2);
      EXPECT_EQ(v, c.integer);
    } else if (d->type == 'J') {
      int32_t v;
      std::memcpy(&v, back, 4);
      EXPECT_EQ(v, c.integer);
    } else {
      double v;
      std::memcpy(&v, back, 8);
      EXPECT_DOUBLE_EQ(v, c.real_back);
    }
  }
}

TEST_F(DictionaryTest, UnknownFieldsGive35) {
  open_keyed();
  char buffer[8];
  EXPECT_EQ(field_get(2, 999, buffer, files.data), REC_NO_BUFFER_AD);
  // The number exists, but only in part 2; a look-up must match the part as well.
  EXPECT_EQ(field_put(1, kCode, "X", files.data), REC_NO_BUFFER_AD);
  EXPECT_EQ(field_get(2, kCode, buffer, files.index), REC_NO_BUFFER_AD);  // no buffers
  EXPECT_EQ(field_get(2, kCode, buffer, 19), REC_NO_BUFFER_AD);           // not open
  // Clearing a file without buffers reports a different code from the field calls above.
  EXPECT_EQ(clear_record_part(2, files.index), REC_NO_BUFFER_RW);
}

TEST_F(DictionaryTest, ChangeFlagsFollowTheSavedCopy) {
  open_keyed();
  field_put(2, kCode, "AAA", files.data);
  // Takes the present value, AAA, as the saved copy that later puts are compared with.
  mark_fields_unchanged(2, files.data);   // as after a read
  FieldDescriptor* code = find_descriptor(2, kCode, files.data);
  struct Step {
    const char* value;
    uint8_t flag;
  } steps[] = {{"AAA", 'N'}, {"BBB", 'Y'}, {"BBB", 'Y'}, {"AAA", 'N'}};
  // The flag compares with the saved copy and not with the value before: the second BBB changes
  // nothing in the buffer but stays 'Y', and going back to AAA gives 'N' again.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.value);
    field_put(2, kCode, s.value, files.data);
    EXPECT_EQ(code->flag, s.flag);
  }
  field_put(2, kName, "ANY", files.data);
  // The name has no saved copy to compare with, so its flag stays 'X' whatever is put.
  EXPECT_EQ(find_descriptor(2, kName, files.data)->flag, 'X');
}

TEST_F(DictionaryTest, ReadOnlyListKeepsNoSavedCopies) {
  write_fixture();
  // Must be set before the open, which decides then whether saved copies are kept.
  files.list[0].flag = 1;
  ASSERT_EQ(files.open(), 0);
  const FieldDescriptor* code = find_descriptor(2, kCode, files.data);
  EXPECT_EQ(code->flag, 'X');
  EXPECT_EQ(code->saved, nullptr);
}

TEST_F(DictionaryTest, ClearRecordPartBlanksTextAndZeroesTheRest) {
  open_keyed();
  mark_fields_unchanged(2, files.data);
  const int32_t total = 77;
  field_put(2, kCode, "AB", files.data);
  field_put(2, kTotal, &total, files.data);
  field_put(1, 3, &total, files.data);
  ASSERT_EQ(clear_record_part(2, files.data), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored(kCode)), 6), "      ");
  EXPECT_EQ(Record(stored(kTotal), stored(kTotal) + 4), Record(4, 0));
  // Blanking a tracked field does not count as a change.
  EXPECT_EQ(find_descriptor(2, kCode, files.data)->flag, 'N');
}

TEST_F(DictionaryTest, BuildKeyFromCurrentOrSavedValues) {
  // With 'S' the code keeps a saved copy, so the old key can be rebuilt after a change. With 'P'
  // it keeps none, and a request for the old key gets the current value.
  for (char key_flag : {'S', 'P'}) {
    SCOPED_TRACE(key_flag);
    SetUp();
    std::vector<FileSpec> specs = keyed_files();
    specs[0].data_fields[0].key_flag = key_flag;
    write_keyed_fixture(dir.path(), 4, 8);
    write_dictionary(path("QPAY01FR.DAT"), specs);
    ASSERT_EQ(files.open(), 0);
    // Leaves OLD in the saved copy and NEW in the buffer, so the key shows which of the two it was
    // built from.
    field_put(2, kCode, "OLD", files.data);
    mark_fields_unchanged(2, files.data);
    field_put(2, kCode, "NEW", files.data);
    uint8_t key[kMaxKeyLength];
    int16_t length = 0;
    ASSERT_EQ(build_key(key, 5, files.data, files.index, &length), 0);
    // The key is the 6-character code followed by the record number in 4 bytes, high byte first:
    // record 5 gives 00 00 00 05, 10 bytes in all. The length has to be passed, because the string
    // would otherwise end at the first zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), length), std::string("NEW   \0\0\0\5", 10));
    // A negative record number asks for the key from the saved values; the number inside the key
    // is still 5.
    ASSERT_EQ(build_key(key, -5, files.data, files.index, &length), 0);
    const char* old_key = key_flag == 'S' ? "OLD   \0\0\0\5" : "NEW   \0\0\0\5";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), length), std::string(old_key, 10));
    // The data file is passed where the index belongs, and the call must refuse it.
    EXPECT_EQ(build_key(key, 5, files.data, files.data, &length), REC_NO_BUFFER_AD);
    files.close();
    TearDown();
  }
}

// The first descriptor in table order, as a walk of the table finds it.
const FieldDescriptor* walked(const OpenFile& file, int16_t part, int16_t field) {
  // A part or field of 0 matches anything. The field is compared as unsigned, so -1 is looked up
  // as 65535; the table ends at the descriptor with the end number, not at a count.
  for (const FieldDescriptor* d = file.descriptors; d->field != kDescriptorEndField; ++d)
    if ((part == 0 || d->part == part) && (field == 0 || d->field == uint16_t(field))) return d;
  return nullptr;
}

// A file of many fields (several blocks to a part) whose numbers repeat within a part and
// across the parts: every look-up finds the descriptor a walk of the table finds.
TEST_F(DictionaryTest, FieldLookUpsFindTheFirstMatchInTableOrder) {
  std::vector<FileSpec> specs = keyed_files();
  FileSpec& data = specs[0];
  // With part 0 the same number now matches in both parts, and the look-up must give the one that
  // comes first in the table.
  data.header_fields.push_back({kCode, 'T', 2});      // a data field's number in the header
  // Adds 60 fields, odd numbers as 3-byte text and even ones as 4-byte integers. At no more than
  // 23 entries a block, the data part needs at least three blocks.
  for (uint16_t n = 100; n < 160; ++n) data.data_fields.push_back({n, n % 2 ? 'T' : 'J', uint8_t(n % 2 ? 3 : 4)});
  data.data_fields.push_back({kName, 'T', 1});         // a number again in the same part
  data.data_fields.push_back({kCode, 'T', 6, 'S'});
  // The added fields take 90 + 120 bytes, and a dictionary whose fields run past the record length
  // is refused at open.
  data.record_length = 512;
  write_keyed_fixture(dir.path(), 4, 8);
  write_dictionary(path("QPAY01FR.DAT"), specs);
  ASSERT_EQ(files.open(), 0);
  const OpenFile& file = *open_file(files.data);
  std::vector<int16_t> fields{0, -1, -2, 999, 1, 2, 3, 4, kCode, kName, kFlag};
  // Runs from 95 to 164, so numbers just outside 100 to 159 are tried as well.
  for (int16_t n = 95; n < 165; ++n) fields.push_back(n);
  // Parts -1, 3 and 256 do not exist. 256 has a low byte of 0, so cutting it to a byte would turn
  // it into the part that matches everything.
  for (int16_t part : {-1, 0, 1, 2, 3, 256}) {
    for (int16_t field : fields) {
      SCOPED_TRACE(testing::Message() << "part " << part << " field " << field);
      EXPECT_EQ(find_descriptor(part, field, files.data), walked(file, part, field));
    }
  }
  EXPECT_EQ(find_descriptor(2, 0, files.index), open_file(files.index)->descriptors);
  EXPECT_EQ(find_descriptor(1, 0, files.index), nullptr);
  // Clearing a part fills its fields and nothing beyond them; both copies of the tracked
  // code are flagged and marked unchanged alike.
  auto cleared = [&](int part) {
    for (const FieldDescriptor* d = file.descriptors; d->field != kDescriptorEndField; ++d) {
      if (d->part != part) continue;
      SCOPED_TRACE(d - file.descriptors);
      EXPECT_EQ(Record(d->place, d->place + d->length), Record(d->length, d->type == 'T' ? ' ' : 0));
      // Untracked fields show 'X' and tracked ones 'N'; only 'Y' would be wrong.
      EXPECT_NE(d->flag, 'Y');
    }
  };
  field_put(2, kCode, "AB", files.data);
  ASSERT_EQ(clear_record_part(2, files.data), 0);
  cleared(2);
  const int32_t total = 77;
  field_put(1, 3, &total, files.data);
  // 158 is even and so holds a 32-bit integer, which must survive the clearing of part 1 below.
  field_put(2, 158, &total, files.data);   // past the header's bytes
  ASSERT_EQ(clear_record_part(1, files.data), 0);
  cleared(1);
  EXPECT_EQ(get_be32(find_descriptor(2, 158, files.data)->place), 77);
  field_put(2, kCode, "CD", files.data);
  mark_fields_unchanged(2, files.data);
  for (const FieldDescriptor* d = file.descriptors; d->field != kDescriptorEndField; ++d) {
    // Descriptors without a saved copy have nothing to compare.
    if (d->saved == nullptr) continue;
    // The code stands twice in the part, and marking has to refresh the saved copy of both, not
    // only of the one a look-up finds first.
    EXPECT_EQ(d->flag, 'N');
    EXPECT_EQ(Record(d->saved, d->saved + d->length), Record(d->place, d->place + d->length));
  }
}

TEST_F(DictionaryTest, LastDictionaryRecordIsReadAsFieldBlock) {
  // The index file's one field block is the dictionary's last record.
  open_keyed();
  // Part 0 and field 0 both match anything, so this is the index's first descriptor.
  const FieldDescriptor* component = find_descriptor(0, 0, files.index);
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->field, kCode);
  EXPECT_EQ(component->length, kCodeLength);
}

TEST_F(DictionaryTest, FindOpenFileByCompany) {
  open_keyed();
  struct Case {
    const char* application;
    const char* company;
    int16_t file;
    bool found;
  } cases[] = {
      {"QPAY", "01", kDataFile, true}, {"QPAY", "00", kDataFile, true},
      {"QPAY", "00", kIndexFile, true}, {"QPAY", "02", kDataFile, false},
      {"QLED", "00", kDataFile, false}, {"QPAY", "00", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.application << c.company << c.file);
    const int16_t want = c.file == kIndexFile ? files.index : files.data;
    EXPECT_EQ(find_open_file(c.application, c.company, c.file), c.found ? want : -1);
  }
  EXPECT_STREQ(data_file_name(files.data), "QPAY0101.DAT");
}

TEST_F(DictionaryTest, CloseFreesTheSlotAndTables) {
  open_keyed();
  // Kept because close() sets files.data to -1, and the old number is needed to look at the slot.
  const int16_t handle = files.data;
  files.close();
  EXPECT_EQ(files.data, -1);
  EXPECT_EQ(find_open_file("QPAY", "00", kDataFile), -1);
  const OpenFile& slot = open_file_table()[handle];
  // 255 marks the slot as unused, and the cleared descriptor pointer shows that it no longer
  // refers to freed memory.
  EXPECT_EQ(slot.file_number, 255);
  EXPECT_EQ(slot.kind, 255);
  EXPECT_EQ(slot.key_table[0], 255);
  EXPECT_EQ(slot.descriptors, nullptr);
  EXPECT_TRUE(pool_nearly_empty());
}

TEST_F(DictionaryTest, PathIndexZeroIsTheCurrentDirectory) {
  std::vector<FileSpec> specs = keyed_files();
  specs[0].path_index = 0;
  specs[1].path_index = 0;
  write_keyed_fixture(dir.path(), 4, 8);
  write_dictionary(path("QPAY01FR.DAT"), specs);
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The files are found only from inside their directory, so the change must come before the open.
  ASSERT_EQ(chdir(dir.path()), 0);
  // An EXPECT and not an ASSERT, so that a failure still reaches the chdir back; the working
  // directory belongs to the whole process, and later tests would inherit this one.
  EXPECT_EQ(files.open(), 0);
  EXPECT_GE(files.data, 0);
  files.close();
  ASSERT_EQ(chdir(cwd), 0);
}

// Failures of optional files: -1, every handle -1, nothing in the table or the pool.
TEST_F(DictionaryTest, OptionalFailuresByKind) {
  using Mutate = std::function<void(std::vector<Record>&)>;
  // Gives the address of entry e within a field block, counting from 0.
  auto entry_of = [](Record& block, int e) { return block.data() + DICT_ENTRIES + e * DICT_ENTRY_SIZE; };
  struct Case {
    const char* name;
    std::vector<int16_t> list;
    Mutate mutate;                 // of the dictionary records (file 1 record 0, blocks 1..2, ...)
    const char* remove;            // a file to delete first
    // Separates the causes: 0 for a data file that cannot be opened, 1 for a list that does not
    // fit the dictionary, 2 for a missing dictionary and 3 for damaged contents. The name reported
    // is the data file's for kind 0 and the dictionary's for the others.
    int16_t kind;
    int16_t result;
    const char* shown_name;
  } cases[] = {
      {"list out of order", {-2, -1}, nullptr, nullptr, 1, DICT_NOT_FOUND, "QPAY01FR.DAT"},
      {"not in the dictionary", {-7}, nullptr, nullptr, 1, DICT_NOT_FOUND, "QPAY01FR.DAT"},
      {"data file missing", {-1, -2}, nullptr, "QPAY0101.DAT", 0, FS_NOT_FOUND, "QPAY0101.DAT"},
      {"second data file missing", {-1, -2}, nullptr, "QPAY0102.DAT", 0, FS_NOT_FOUND,
       "QPAY0102.DAT"},
      {"dictionary missing", {-1}, nullptr, "QPAY01FR.DAT", 2, FS_NOT_FOUND, "QPAY01FR.DAT"},
      {"path index not in the table", {-1},
       [](std::vector<Record>& r) { r[0][DICT_PATH_INDEX] = 9; }, nullptr, 3, DICT_NO_PATH,
       "QPAY01FR.DAT"},
      {"record length 0", {-1}, [](std::vector<Record>& r) { put_be16(r[0].data() + 2, 0); },
       nullptr, 3, DICT_BAD_RECORD, "QPAY01FR.DAT"},
      {"fields past the record length", {-1},
       [](std::vector<Record>& r) { put_be16(r[0].data() + 2, 40); }, nullptr, 3,
       DICT_BAD_RECORD, "QPAY01FR.DAT"},
      {"more than 23 entries", {-1},
       [](std::vector<Record>& r) { put_be16(r[2].data() + DICT_ENTRIES_USED, 24); }, nullptr, 3,
       DICT_BAD_RECORD, "QPAY01FR.DAT"},
      {"more entries than fields", {-1},
       [](std::vector<Record>& r) { put_be16(r[0].data() + DICT_FIELD_COUNT, 5); }, nullptr, 3,
       DICT_BAD_RECORD, "QPAY01FR.DAT"},
      {"saved area too small", {-1},
       [](std::vector<Record>& r) { put_be16(r[0].data() + DICT_SAVED_SIZE, 2); }, nullptr, 3,
       DICT_BAD_RECORD, "QPAY01FR.DAT"},
      {"integer of the wrong length", {-1},
       [&](std::vector<Record>& r) { entry_of(r[1], 0)[DICT_ENTRY_LENGTH] = 3; }, nullptr, 3,
       DICT_BAD_RECORD, "QPAY01FR.DAT"},
      {"unknown record part", {-1}, [](std::vector<Record>& r) { r[2][DICT_PART] = 3; },
       nullptr, 3, DICT_BAD_RECORD, "QPAY01FR.DAT"},
      {"field count beyond any pool", {-1},
       [](std::vector<Record>& r) { put_be16(r[0].data() + DICT_FIELD_COUNT, 0xFFFF); }, nullptr,
       3, DICT_BAD_RECORD, "QPAY01FR.DAT"},
      // A table of 2,600 descriptors would take the whole pool: out of memory, the process
      // ended, for what is a damaged dictionary.
      {"field count beyond the blocks the dictionary holds", {-1},
       [](std::vector<Record>& r) { put_be16(r[0].data() + DICT_FIELD_COUNT, 2600); }, nullptr,
       3, DICT_BAD_RECORD, "QPAY01FR.DAT"},
      {"record buffer larger than the pool", {-1},
       [](std::vector<Record>& r) {
         // Each size fits a signed 16-bit number, but together they ask for 64,767 bytes.
         put_be16(r[0].data() + DICT_RECORD_LENGTH, 32767);
         put_be16(r[0].data() + DICT_SAVED_SIZE, 32000);
       },
       nullptr, 3, DICT_BAD_RECORD, "QPAY01FR.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    write_fixture();
    if (c.mutate) {
      // Made afresh for each case, so one case's damage does not reach the next.
      std::vector<Record> records = dictionary_records(keyed_files());
      c.mutate(records);
      const auto n = static_cast<int32_t>(records.size());
      // The header says that all n records are in use and none is free, with n + 1 as the next
      // number.
      const int32_t header[4] = {n + 1, n, n, n};
      write_record_file(path("QPAY01FR.DAT"), kDictionaryRecordLength, header, records);
    }
    if (c.remove != nullptr) {
      ASSERT_EQ(unlink(path(c.remove).c_str()), 0);
    }
    // 42 is no result the test accepts, so a -1 afterwards must have been written by the call.
    std::vector<int16_t> handles(c.list.size(), 42);
    std::vector<FileListEntry> list;
    // The list keeps pointers into handles, which is why that vector gets its full size beforehand
    // and does not grow here.
    for (size_t i = 0; i < c.list.size(); ++i) list.push_back({c.list[i], 0, 0, &handles[i]});
    // File number 0 ends the list.
    list.push_back({0, 0, 0, nullptr});
    EXPECT_EQ(open_file_list("QPAY", "01", list.data()), -1);
    EXPECT_EQ(last_open_failure().kind, c.kind);
    EXPECT_EQ(last_open_failure().result, c.result);
    EXPECT_STREQ(last_open_failure().name, c.shown_name);
    // The kind is tested first because remove is null in most cases, and strcmp must not be given
    // a null pointer.
    const bool second_only = c.kind == 0 && std::strcmp(c.remove, "QPAY0102.DAT") == 0;
    EXPECT_EQ(handles.back(), -1);
    if (second_only) {
      EXPECT_GE(handles[0], 0);   // opened before the failure, and still open
      // The failed open does not close the earlier file, so the caller must, or the table and pool
      // checks below would find it. The list still holds a handle of -1, which the close has to
      // accept.
      close_file_list(list.data());
    } else {
      EXPECT_EQ(handles[0], -1);
    }
    EXPECT_EQ(find_open_file("QPAY", "00", 1), -1);
    EXPECT_TRUE(pool_nearly_empty());
    TearDown();
  }
}

}  // namespace
}  // namespace records_test
