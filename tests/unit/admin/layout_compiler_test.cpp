// The print-layout compiler and its dump: a painted band becomes the items it shows, the dump
// reads back as a source that compiles to the same records, every inconsistency is
// reported with its file and line, and qpay-admin writes the default and a company copy.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/byte_order.h"
#include "report/print_layout.h"
#include "screen/screen_format.h"
#include "tests/unit/admin/admin_fixture.h"
#include "tools/admin.h"
#include "tools/layout_source.h"

namespace {

// Compiles small layout sources in memory and looks into the binary records, compiles the dump of
// such records again, and finally takes the same path through qpay-admin with files. compile()
// collects records and errors side by side, and a test that reads the records first makes sure
// there are no errors. This function stands in for the data dictionary: it knows fields 112, 113
// and 118 of QPAY file 5, part 2, so dict fields resolve without loading the real sources. The
// round-trip test uses the real dictionary for the default lists.
bool fake_dictionary(const std::string& application, int file, int part, int field, char* type,
                     int* length) {
  if (application != "QPAY" || file != 5 || part != 2) return false;
  *type = field == 118 ? 'D' : 'T';
  *length = field == 118 ? 8 : field == 113 ? 1 : 20;
  // type and length have been filled in even for an unknown field; only the return value tells, as
  // for 999 in the error cases.
  return field == 112 || field == 113 || field == 118;
}

struct Compiled {
  std::vector<std::string> records, errors;
};
// Passes a single source under a made-up file name, which the compiler puts before the line number
// in its errors.
Compiled compile(const std::string& text, const std::string& name = "t.lay",
                 const DictionaryLookup& dictionary = fake_dictionary) {
  Compiled c;
  compile_layout_sources({{name, text}}, dictionary, &c.records, &c.errors);
  return c;
}
// Unsigned, so that stored bytes above 127 do not compare as negative. The pointer is good only
// while the string lives unchanged.
const uint8_t* bytes(const std::string& r) { return reinterpret_cast<const uint8_t*>(r.data()); }

// Columns count from 1, and a marker's length, @ included, is the room of its field: @desc______
// starts at 6 and takes 11 columns, @r______ takes 19 to 26. With the repeat offset of 24 the
// second copy of r ends at 50, exactly the format's width. The text with two blanks is placed by a
// line of its own because painted text is split at two blanks.
const char* kSource =
    "program 7\n"
    "format 2 \"Short List\" width 50 length 20 foot 2\n"
    "band 1\n"
    "01:Pay Type List           Page @pg_\n"
    "02:==================================================\n"
    "field pg var 2 type D nosign\n"
    "band 2 repeat 0 24\n"
    "01:@no_ @desc______  @r______\n"
    "field no var 1 type D dec 0 nosign\n"
    "field desc dict 05.2.112 width 11\n"
    "field r dict 05.2.118 type D dec 2 class 1 negative parens\n"
    "text at 2,1 \"two  blanks\"\n"
    "rule at 2,13 to 14 \"-\"\n";

TEST(LayoutCompiler, PaintedBandsBecomeTheirItems) {
  const Compiled c = compile(kSource);
  // errors.front() is evaluated only when the check fails, so it is not reached with an empty
  // list.
  ASSERT_TRUE(c.errors.empty()) << c.errors.front();
  ASSERT_FALSE(c.records.empty());
  const uint8_t* head = bytes(c.records[0]);
  EXPECT_EQ(head[PL_FORMAT], 2);
  // The count includes the head record itself.
  EXPECT_EQ(get_be16(head + PL_RECORDS), c.records.size());
  EXPECT_EQ(get_be16(head + PL_FIELDS), 2) << "the program fields: pg and no";
  EXPECT_EQ(head[PL_WIDTH], 50);
  EXPECT_EQ(head[PL_PAGE_LENGTH], 20);
  EXPECT_EQ(head[PL_FOOT_LINES], 2);
  // The comparison as a C string also needs a zero byte to end the stored title.
  EXPECT_STREQ(reinterpret_cast<const char*>(head + PL_TITLE), "Short List");
  // Records in key order, on one line texts, rules, fields, each by column.
  for (size_t i = 1; i < c.records.size(); ++i)
    EXPECT_LE(c.records[i - 1].compare(0, 5, c.records[i], 0, 5), 0) << "record " << i;
  // Gives the first record at that place, or null. The pointer reaches into c.records, so it holds
  // as long as c does, and it has to be checked before a byte is read through it.
  auto find = [&](uint8_t band, uint8_t line, uint8_t type, uint8_t col) -> const uint8_t* {
    for (const std::string& r : c.records) {
      const uint8_t* b = bytes(r);
      if (b[PL_BAND] == band && b[PL_LINE] == line && b[PL_TYPE] == type && b[PL_COLUMN] == col) return b;
    }
    return nullptr;
  };
  const uint8_t* title = find(1, 1, PL_ITEM_TEXT, 1);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(title + PL_TEXT), "Pay Type List");
  // Pay Type List fills columns 1 to 13 and eleven blanks follow, so Page begins at 25.
  ASSERT_NE(find(1, 1, PL_ITEM_TEXT, 25), nullptr) << "two blanks split the texts";
  const uint8_t* rule = find(1, 2, PL_ITEM_RULE, 1);
  ASSERT_NE(rule, nullptr);
  // The painted row of = signs is stored as one rule with its last column and fill character, not
  // as fifty characters of text.
  EXPECT_EQ(rule[PL_RULE_LAST], 50);
  EXPECT_EQ(rule[PL_RULE_FILL], '=');
  const uint8_t* repeat = find(2, 0, PL_REPETITION, 0);
  ASSERT_NE(repeat, nullptr);
  EXPECT_EQ(repeat[PL_REPEATS], 2);
  // The first offset is 0, the band as painted; the second shifts its items by 24, so desc prints
  // at 6 and again at 30.
  EXPECT_EQ(repeat[PL_OFFSETS + 1], 24);
  const uint8_t* desc = find(2, 1, PL_ITEM_FIELD, 6);
  ASSERT_NE(desc, nullptr);
  // desc has dictionary type T, so this D tells where the field comes from, not its type.
  EXPECT_EQ(desc[kFieldSource], 'D');
  EXPECT_EQ(desc[kFieldWidth], 11);
  const uint8_t* rate = find(2, 1, PL_ITEM_FIELD, 19);
  ASSERT_NE(rate, nullptr);
  // The mode for negative parens is a negative number in one byte; read unsigned, -5 would be 251.
  EXPECT_EQ(static_cast<int8_t>(rate[PL_PRINT_MODE]), -5);
  EXPECT_EQ(rate[PL_DECIMAL_CLASS], 1) << "the amounts' decimals";
  ASSERT_NE(find(2, 2, PL_ITEM_TEXT, 1), nullptr) << "a placed text";
}

TEST(LayoutCompiler, TheDumpCompilesToTheSameRecords) {
  // The sample above, and the default layouts of the lists against the real dictionary.
  Sources sources;
  ASSERT_TRUE(load_sources(source_data(), false, sources));
  const DictionaryLookup real = dictionary_lookup(sources);
  std::vector<std::pair<std::string, DictionaryLookup>> texts = {{kSource, fake_dictionary}};
  for (const char* list : {"QPAY07", "QPAY08", "QPAY09"}) {
    std::ifstream in(source_data() + "layouts/" + list + ".lay");
    std::stringstream all;
    all << in.rdbuf();
    texts.emplace_back(all.str(), real);
  }
  for (const auto& [text, dictionary] : texts) {
    const Compiled first = compile(text, "t.lay", dictionary);
    ASSERT_TRUE(first.errors.empty()) << first.errors.front();
    const std::string dumped = layout_source_text(first.records);
    const Compiled again = compile(dumped, "dump.lay", dictionary);
    ASSERT_TRUE(again.errors.empty()) << again.errors.front() << "\n" << dumped;
    // The records are compared, not the texts, so the dump may write its source differently from
    // the one that was compiled.
    EXPECT_EQ(again.records, first.records) << dumped;
  }
}

TEST(LayoutCompiler, ErrorsNameTheirLine) {
  // Two cases by their numbers: @a___ is 5 columns, so width 9 does not fit it; @a____ is 6
  // columns, so the copy at offset 25 covers 26 to 31 and passes the width of 30. An error about a
  // band as a whole, such as overlapping items, carries the line of the band statement.
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"format 1 \"T\" width 80 length 60 foot 0\n", "t.lay:1: format before any program line"},
      {"program 7\nformat 1 \"A title too long\" width 80\n", "t.lay:2: format needs its title"},
      {"program 7\nformat 1 \"T\" width 250\n", "t.lay:2: width 1..243"},
      {"program 7\nformat 1 \"T\" length 10 foot 11\n", "t.lay:2: foot lines exceed the page length"},
      {"program 7\nformat 1 \"T\" width 10\nband 1\n01:a text longer than ten\n",
       "t.lay:4: painted line longer than the width 10"},
      {"program 7\nformat 1 \"T\"\nband 1\n01:@a___\n", "t.lay:4: @a is painted but has no field line"},
      {"program 7\nformat 1 \"T\"\nband 1\n01:x\nfield b var 1\n",
       "t.lay:5: field line for @b, which the band does not paint"},
      {"program 7\nformat 1 \"T\"\nband 1\n01:@a___\nfield a dict 05.2.999\n",
       "t.lay:5: @a: the dictionary has no field 999"},
      {"program 7\nformat 1 \"T\"\nband 1\n01:@a___\nfield a dict 05.2.112 type D\n",
       "t.lay:5: @a: type D does not fit dictionary type T"},
      {"program 7\nformat 1 \"T\"\nband 1\n01:@a___\nfield a var 1 width 9\n",
       "t.lay:5: width 9 of @a is wider than its marker (5)"},
      {"program 7\nformat 1 \"T\"\nband 1\n01:abc\ntext at 1,2 \"x\"\n", "t.lay:3: line 1 of band 1: items overlap"},
      {"program 7\nformat 1 \"T\" width 30\nband 1 repeat 0 25\n01:@a____\nfield a var 1\n",
       "t.lay:5: line 1 of band 1: an item reaches column 31, beyond the width 30"},
      {"program 7\nformat 1 \"T\"\nband 1\n", "t.lay:3: band 1 has no items"},
      {"program 7\nformat 1 \"T\"\nformat 1 \"U\"\n", "t.lay:3: format 1 of program 7 defined twice"},
      {"program 7\nformat 1 \"T\"\nband 1 across\n01:x\n", "t.lay:3: band kind must be normal or repeat"},
      {"01:x\n", "t.lay:1: painted line outside a band"},
  };
  for (const Case& c : cases) {
    const Compiled out = compile(c.source);
    ASSERT_FALSE(out.errors.empty()) << c.source;
    bool found = false;
    // A source may give more than one error, so the expected text may begin any of them; it need
    // not be the first.
    for (const std::string& e : out.errors) found = found || e.find(c.error) == 0;
    EXPECT_TRUE(found) << c.source << "\nexpected: " << c.error << "\nfirst: " << out.errors.front();
  }
}

TEST(LayoutCommand, DefaultAndCompanyCopies) {
  const std::string dir = temp_dir();
  ASSERT_EQ(run_admin("init " + dir + "/inst --demo"), 0);
  const std::string user = dir + "/inst/user/", files = dir + "/inst/files/";
  std::string out;
  ASSERT_EQ(run_admin("dump " + files + "QPAY00PL.DAT", &out), 0);
  EXPECT_NE(out.find("format 1 \"Pay Type List\" width 80 length 66 foot 6"), std::string::npos) << out;
  const std::string source = dir + "/short.lay";
  {
    // The block closes the stream at its end, so the text is on disk before the tool reads it.
    std::ofstream f(source);
    f << "program 7\nformat 1 \"Mine\" width 20 length 10\nband 1\n01:Only a heading\n";
  }
  ASSERT_EQ(run_admin("layout --dir " + dir + "/inst --company 01 " + source), 0);
  ASSERT_EQ(run_admin("dump " + user + "QPAY01PL.DAT", &out), 0);
  // The source names no foot lines, and the dump shows them as 0.
  EXPECT_NE(out.find("format 1 \"Mine\" width 20 length 10 foot 0"), std::string::npos) << out;
  {
    // Opening the file again empties it, so only the faulty source remains.
    std::ofstream f(source);
    f << "program 7\nformat 1 \"Mine\" width 20\nband 1\n01:@x\n";
  }
  EXPECT_EQ(run_admin("layout --dir " + dir + "/inst " + source, &out), 1);
  EXPECT_NE(out.find(source + ":4: @x is painted but has no field line"), std::string::npos) << out;
  // The source is still the faulty one, which gave 1 above; the 2 shows that company 00 is turned
  // down as an argument, whatever the source holds.
  EXPECT_EQ(run_admin("layout --dir " + dir + "/inst --company 00 " + source, &out), 2);
  remove_tree(dir);
}

}  // namespace
