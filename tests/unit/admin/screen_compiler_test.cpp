// The screen-source compiler: what a dump of the compiled file shows is what the source
// painted, and every inconsistency is reported with its source line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "records/byte_order.h"
#include "records/file_service.h"
#include "tools/screen_source.h"

namespace {

// Compiles short screen sources into a scratch file and checks either the picture drawn back from
// that file or the errors returned. The function here stands in for the data dictionary: it knows
// two fields of QPAY file 5 part 2, 112 (T, 20) and 118 (D, 8), and answers false for the rest.
// The fixture gives each test its own directory. compile() writes output_ and dump() reads it, so
// a test has to compile before it dumps, and a dump shows the latest compile.
bool fake_dictionary(const std::string& application, int file, int part, int field, char* type,
                     int* length) {
  if (application != "QPAY" || file != 5 || part != 2) return false;
  if (field == 112) {
    *type = 'T';
    *length = 20;
    return true;
  }
  // The stored length of a D field is not its painted width: kSource paints @rate over 11 columns
  // against this 8 without an error, while a T field painted 5 wide against 20 is refused.
  if (field == 118) {
    *type = 'D';
    *length = 8;
    return true;
  }
  return false;
}

class ScreenCompiler : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the directory's final name over the X's, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/qpay-screens-XXXXXX";
    dir_ = mkdtemp(pattern);
    output_ = dir_ + "/QPAYSCFM.DAT";
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  std::vector<std::string> compile(const std::string& text) {
    std::vector<std::string> errors;
    // The source is always called t.scr, which is why the expected errors begin with "t.scr:" and
    // a line number. An empty list means the compile succeeded.
    compile_screen_sources({{"t.scr", text}}, fake_dictionary, output_.c_str(), &errors);
    return errors;
  }
  std::string dump() {
    std::string out, error;
    EXPECT_TRUE(draw_screen_formats(output_.c_str(), &out, &error)) << error;
    return out;
  }

  std::string dir_, output_;
};

// Columns count from 0 after the "NN:" or "NN!" prefix. On row 4, "Description" and three blanks
// put @desc at column 14; its 20 columns, two blanks and "Rate " put @rate at 41, hence "rule
// 04,41" in the dump. A marker's width includes its @ and name.
const char* kSource =
    "program 5\n"
    "screen 1 at 2 0 4 79\n"
    "02!Header Text                     (Capacity @cap_____\n"
    "03:~~~~~~~~~~\n"
    "04:Description   @desc_______________  Rate @rate______\n"
    "field cap var 1 type T entry - display D\n"
    "field desc dict 05.2.112 type T entry M\n"
    "field rate dict 05.2.118 type D dec 2 entry I\n"
    "rule rate range 0 999\n"
    "screen 2 at 6 0 7 79\n"
    "06:Row 1 @d_\n"
    "field d var 1 type D dec 0 nosign\n"
    "rule d list A|B\n"
    "repeat d down 2\n"
    "lookup d key 1 desc 112 file 5 index 10 right\n";

TEST_F(ScreenCompiler, DumpDrawsWhatTheSourcePainted) {
  ASSERT_TRUE(compile(kSource).empty());
  const std::string out = dump();
  EXPECT_NE(out.find("02:Header Text                     (Capacity @________\n"), std::string::npos) << out;
  EXPECT_NE(out.find("03:~~~~~~~~~~"), std::string::npos) << out;
  EXPECT_NE(out.find("04:Description   @___________________  Rate @__________"), std::string::npos) << out;
  EXPECT_NE(out.find("text    02,00 H \"Header Text\""), std::string::npos) << out;
  EXPECT_NE(out.find("dict QPAY:05.2.112 type T width 20"), std::string::npos) << out;
  EXPECT_NE(out.find("entry M"), std::string::npos) << out;
  EXPECT_NE(out.find("rule    04,41 range \"0\" \"999\""), std::string::npos) << out;
  // Each stored list value ends in a bar, so the source's A|B comes back as "A|B|" with a count of
  // 2.
  EXPECT_NE(out.find("rule    06,06 list 2 \"A|B|\""), std::string::npos) << out;
  EXPECT_NE(out.find("repeat  06,06 count 2 at 7,6 8,6"), std::string::npos) << out;
  EXPECT_NE(out.find("lookup  06,06 key 1 desc 112 app  file 05 index 10 right"), std::string::npos) << out;
  // The 17 records are the program header, 11 - 1 = 10 for screen 1 (itself, five texts, three
  // fields, one rule) and six for screen 2 (itself, text, field, rule, repeat, look-up). cap and d
  // both use var 1 but on different screens, so they count as two variables.
  EXPECT_NE(out.find("program 5: 17 records, 2 program variables"), std::string::npos) << out;
}

TEST_F(ScreenCompiler, AQuotedListHoldsABlankValue) {
  // Quotes keep the blank that is a value of its own. The four bars end four values: S, V, one
  // blank and the empty value. The marker @k takes two columns, so the one-character field states
  // its width.
  ASSERT_TRUE(compile("program 1\nscreen 1\n05:Kind @k\nfield k var 1 width 1 type T entry I\n"
                      "rule k list \"S|V| ||\"\n")
                  .empty());
  EXPECT_NE(dump().find("rule    05,05 list 4 \"S|V| ||\""), std::string::npos) << dump();
}

TEST_F(ScreenCompiler, LongTextsSplitIntoItemsOfTwentyFive) {
  // The 35 letters are cut after 25, and the second item starts where the first ended, at column
  // 25, with the remaining 10.
  ASSERT_TRUE(compile("program 1\nscreen 1\n"
                      "05:abcdefghijklmnopqrstuvwxyABCDEFGHIJ @f\nfield f var 1\n")
                  .empty());
  const std::string out = dump();
  EXPECT_NE(out.find("text    05,00   \"abcdefghijklmnopqrstuvwxy\""), std::string::npos) << out;
  EXPECT_NE(out.find("text    05,25   \"ABCDEFGHIJ\""), std::string::npos) << out;
}

TEST_F(ScreenCompiler, StartIndexNamesEveryProgramHeader) {
  ASSERT_TRUE(compile("program 9\nscreen 1\n01:@a\nfield a var 1\n"
                      "program 2\nscreen 1\n01:@b\nfield b var 1\n")
                  .empty());
  int16_t handle = -1;
  std::string name = output_;
  ASSERT_EQ(fs_open(name.data(), 0, &handle), 0);
  uint8_t record[36];
  ASSERT_EQ(fs_read(record, 0, 36, handle), 0);
  // Record 0 is the file's header; the big-endian number at byte 12 is that of the last item, and
  // the start index follows it.
  const int32_t n = get_be32(record + 12);
  EXPECT_EQ(n, 6);  // two programs of a header, a screen and a field each
  // An index record holds eight 4-byte starts, so program p is found in record n + 1 + p / 8, slot
  // p % 8. Program 9 is slot 1 of the second record. Its start is 4 although the source gives it
  // first: programs are stored in number order, and program 2 fills records 1 to 3. A start of 0
  // means no such program.
  ASSERT_EQ(fs_read(record, n + 1, 36, handle), 0);  // programs 0..7
  EXPECT_EQ(get_be32(record + 4 * 2), 1);
  EXPECT_EQ(get_be32(record + 4 * 3), 0);
  ASSERT_EQ(fs_read(record, n + 2, 36, handle), 0);  // programs 8..15
  EXPECT_EQ(get_be32(record + 4 * 1), 4);
  fs_close(handle);
}

TEST_F(ScreenCompiler, AScreenDrawnForSeveralProgramsIsEachOnes) {
  ASSERT_TRUE(compile("program 7 9\nscreen 2\n05:Shared @a\nfield a var 1\n"
                      "program 9\nscreen 1\n01:Own @b\nfield b var 2\n")
                  .empty());
  const std::string out = dump();
  EXPECT_NE(out.find("program 7: 4 records, 1 program variables"), std::string::npos) << out;
  EXPECT_NE(out.find("program 9: 7 records, 2 program variables"), std::string::npos) << out;
  // Program 9's copy of screen 2 is drawn as its own, after its screen 1.
  const size_t nine = out.find("program 9");
  EXPECT_NE(out.find("05:Shared", nine), std::string::npos) << out;
  EXPECT_EQ(compile("program 7 9\nscreen 2\n05:@a\nfield a var 1\nprogram 9\nscreen 2\n05:@b\nfield b var 1\n")
                .at(0),
            "t.scr:6: screen 2 defined twice");
}

TEST_F(ScreenCompiler, InconsistenciesNameTheirLine) {
  // A repeat moves the whole group, and the message gives the group's new position, not the
  // failing field's. With @a at column 0 and @b___ at column 3, a repeat at 5,74 puts the five
  // columns of @b at 77 to 81, past column 79.
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"program 1\nscreen 1 at 5 0 5 20\n06:@a\nfield a var 1\n", "t.scr:4: @a lies outside its screen"},
      {"program 1\nscreen 1\n05:@a____\nfield a var 1\n05:  @b\nfield b var 1\n", "t.scr:6: @b overlaps @a"},
      {"program 1\nscreen 1\n05:@a\nfield a var 1\nrule b range 1 2\n", "t.scr:5: rule for @b, which the screen does not paint"},
      {"program 1\nscreen 1\n05:@a\nfield a var 1\nlookup z file 5\n", "t.scr:5: look-up for @z"},
      {"program 1\nscreen 1\n05:@a___\nfield a dict 05.2.999 type T\n", "t.scr:4: @a: the dictionary has no field 999"},
      {"program 1\nscreen 1\n05:@a___\nfield a dict 05.2.112 type T\n", "t.scr:4: @a: width 5 does not match the dictionary's 20"},
      {"program 1\nscreen 1\n05:@a___\nfield a var 1 width 7\n", "t.scr:4: width 7 of @a is wider than its marker (5)"},
      {"program 1\nscreen 1\n05:@a\n", "@a is painted but has no field line"},
      {"program 1\nscreen 1\n05:@a @b\nfield a var 1\nfield b var 1\nrepeat b down 2\n", "t.scr:6: repeat names @b"},
      {"program 1\nscreen 1\n30:x\n", "t.scr:3: row 30 is not a screen row"},
      {"program 1\nscreen 1\n05:@a @b___\nfield a var 1\nfield b var 2\nrepeat a at 5,74\n",
       "t.scr:6: @b repeated at 5,74 lies outside the screen"},
      {"program 1\nscreen 1\n22:@a\n23:@b\nfield a var 1\nfield b var 2\nrepeat a down 1\n",
       "t.scr:7: @b repeated at 23,0 lies outside the screen"},
      {"program 1\nscreen 1\n05:@a\nfield a var 1\nrepeat a at -1,4\n",
       "t.scr:5: repeated position -1,4 lies outside the screen"},
      {"05:x\n", "t.scr:1: painted row outside a screen"},
      {"program 1\nscreen 1\n05:@a\nfield a var 1 type Q\n", "t.scr:4: bad attribute type Q of @a"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors = compile(c.source);
    std::string all;
    // The errors are joined and searched, so a case passes when its message is among several.
    for (const std::string& e : errors) all += e + "\n";
    EXPECT_NE(all.find(c.error), std::string::npos) << c.source << "gave:\n" << all;
  }
}

}  // namespace
