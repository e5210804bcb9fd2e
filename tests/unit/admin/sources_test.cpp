// Each source compiles into its file and dumps back as what the source says; bad sources are
// refused with their file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

#include "records/byte_order.h"
#include "records/record_file.h"
#include "screen/dates.h"
#include "screen/screen_format.h"
#include "tests/unit/admin/admin_fixture.h"
#include "tools/field_value.h"
#include "tools/terminfo_station.h"

namespace {

// Checks that the installation's files dump back as their sources, that faulty sources give the
// right first error, and that source dates and terminfo cursor strings are converted correctly.
// The fixture runs "init" once and loads the same sources into memory; its tests compare the two,
// rendering the expected text with the source writers. Installation and sources are shared by the
// whole suite. The station command test rewrites records of UTCONFIG.DAT, so it has to stay after
// the test that compares that file with the sources. The remaining tests need no installation.
class Compiled : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = temp_dir();
    ASSERT_EQ(run_admin("init " + root_ + "/inst"), 0);
    ASSERT_TRUE(load_sources(source_data(), false, sources_));
  }
  static void TearDownTestSuite() { remove_tree(root_); }
  static std::string dump(const std::string& file) {
    std::string out;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void; after a
    // failure the caller compares whatever was printed.
    EXPECT_EQ(run_admin("dump " + root_ + "/inst/" + file + " --dir " + root_ + "/inst", &out), 0) << out;
    return out;
  }
  static std::string root_;
  static Sources sources_;
};
// The members are static because SetUpTestSuite runs before any test object exists, and so they
// need these definitions outside the class.
std::string Compiled::root_;
Sources Compiled::sources_;

TEST_F(Compiled, EachFileDumpsAsItsSourceSays) {
  std::vector<HelpText> utility = sources_.utility_help, application = sources_.application_help;
  // Takes the texts through their record form and back, so the expected text has the order of the
  // records and not that of the source. The parameter is a copy, which leaves sources_ unchanged
  // when it is moved from.
  auto by_key = [](std::vector<HelpText> t) {
    return help_source_text(help_from_records(help_records(std::move(t))));
  };
  CompanyDef demo = sources_.companies.companies[0];
  struct Case {
    const char* file;
    std::string expected;
  } cases[] = {
      {"files/UTMESSAG.DAT", message_source_text(sources_.messages)},
      {"files/UTILHELP.DAT", by_key(utility)},
      {"files/QPAYHELP.DAT", by_key(application)},
      {"user/QPAY01DS.DAT", company_source_text(demo)},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(c.file), c.expected) << c.file;
  // The help texts come back line for line, in key order.
  EXPECT_NE(dump("files/UTILHELP.DAT").find("help 0 0 Z 0\n| AUTHORIZATION CODE\n"), std::string::npos);
}

TEST_F(Compiled, StationsAndPrintersDumpAsDefined) {
  std::string config = dump("user/UTCONFIG.DAT");
  for (const auto& [number, id] : sources_.plan.stations) {
    StationDef s = *sources_.stations.station(id);
    // A record is known by its number and does not keep the source's id. With the id left in, the
    // rendered text would not match the dump; s is a copy, so the shared definition keeps its id.
    s.id.clear();
    EXPECT_NE(config.find("# station " + std::to_string(number) + "\n" + station_source_text(s)), std::string::npos) << id;
  }
  // A station number without a definition still appears in the dump, marked as undefined.
  EXPECT_NE(config.find("# station 2\n#   UNDEFINED\n"), std::string::npos);
  PrinterDef pcl = *sources_.stations.printer("pcl");
  pcl.id.clear();
  EXPECT_NE(config.find("# printer 99\n" + printer_source_text(pcl)), std::string::npos);
}

TEST_F(Compiled, DictionaryKeepsEveryFieldWithItsTypeAndWidth) {
  std::string out = dump("user/QPAY01FR.DAT");
  const Dictionary& d = *sources_.dictionary_of(sources_.companies.companies[0]);
  for (const FileDef& f : d.files) {
    if (f.kind != 'M') continue;
    for (const FieldDef& x : f.fields) {
      // Part 1 of a file is its header, and the dump labels those fields "header" instead of
      // "field".
      EXPECT_NE(out.find(std::string(x.part == 1 ? "header " : "field ") + std::to_string(x.number) + " " +
                           x.type + " " + std::to_string(x.width)),
                  std::string::npos)
            << "file " << f.number << " field " << x.number;
    }
  }
  // The key length is the width of the key fields plus 4, the same rule BadSources checks, so 10
  // means a key field 6 wide.
  EXPECT_NE(out.find("index 2 of 1 kind P fields 16  keylength 10  node 256"), std::string::npos);
  EXPECT_NE(out.find("field 260 T 8 key P"), std::string::npos);
  EXPECT_NE(out.find("field 17 T 25 key S"), std::string::npos);
}

TEST_F(Compiled, EveryDataFileHasItsCapacityInHeaderFieldThree) {
  std::string out = dump("data/QPAY0107.DAT");
  // A new file has no records in use and its next free record is 1. The numbered lines repeat the
  // summary's values as header fields: 1 is next_free, 2 is in_use, 3 is capacity.
  EXPECT_NE(out.find("header next_free 1  in_use 0  capacity 50  last_used 0\n  1 1\n  2 0\n  3 50\n"), std::string::npos) << out;
}

// F1 on any field a program enters shows its own text: the help key of every entry field of
// the compiled screen formats (program, screen, V or D, variable or field number) is one of
// the application's help texts.
TEST_F(Compiled, EveryEntryFieldOfEveryProgramHasItsHelp) {
  std::ifstream in(root_ + "/inst/files/QPAYSCFM.DAT", std::ios::binary);
  // The extra parentheses around the first iterator matter: without them the line would declare a
  // function instead of a vector.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The item count is read from record 0 below, so a file shorter than one record has to stop the
  // test here.
  ASSERT_GE(bytes.size(), size_t{kScreenItemLength});
  std::set<std::tuple<int, int, char, int>> helps;
  for (const HelpText& h : sources_.application_help)
    helps.insert({h.program, h.section, h.letter, h.number});
  const uint32_t items = get_be32(bytes.data() + HDR_LAST_USED);
  int fields = 0;
  // Item 0 is the header, so the walk starts at 1. Item n ends at byte (n + 1) *
  // kScreenItemLength, and the second condition stops before an item that a short file would cut
  // off. Records after the last used item are not screen items and stay out of the walk.
  for (uint32_t n = 1; n <= items && (n + 1) * kScreenItemLength <= bytes.size(); ++n) {
    const uint8_t* item = bytes.data() + n * kScreenItemLength;
    const uint8_t entry = item[kFieldEntry];
    // Only fields with entry I, M or V need a help text; texts, rules and fields that are just
    // displayed are passed over.
    if (item[kItemType] != ITEM_FIELD || (entry != 'I' && entry != 'M' && entry != 'V')) continue;
    ++fields;
    const int program = item[kItemProgram], screen = item[kItemScreen];
    const char letter = static_cast<char>(item[kFieldSource]);
    const int number = get_be16(item + kFieldNumber);
    EXPECT_TRUE(helps.count({program, screen, letter, number}))
        << "help " << program << " " << screen << " " << letter << " " << number;
  }
  // Without a lower bound the test would also pass if the loop found no entry fields at all.
  EXPECT_GT(fields, 200);
}

struct BadSource {
  const char* kind;
  const char* text;
  const char* error;   // what the first error says, after "bad:LINE: "
};

// Splits the text into lines first and calls the parser of the given kind only if that worked, so
// an error from either stage can be the first. The parsed result is dropped. An unknown kind gives
// an empty string, which matches none of the expected errors.
std::string first_error(const BadSource& b) {
  std::vector<SourceLine> lines;
  Diagnostics diag;
  if (parse_source_text("bad", b.text, lines, diag)) {
    std::string k = b.kind;
    if (k == "messages") {
      std::vector<MessageDef> m;
      parse_messages(lines, m, diag);
    } else if (k == "help") {
      std::vector<HelpText> h;
      parse_help(lines, h, diag);
    } else if (k == "stations") {
      StationSources s;
      parse_stations(lines, s, diag);
    } else if (k == "dictionary") {
      Dictionary d;
      parse_dictionary(lines, d, diag);
    } else if (k == "companies") {
      CompanySources c;
      parse_companies(lines, c, diag);
    }
  }
  return diag.errors.empty() ? std::string() : diag.errors[0];
}

TEST(BadSources, AreRefusedWithFileAndLine) {
  const BadSource cases[] = {
      {"messages", "1 E \"fine\"\n\n5 E \"two %s and %s\"\n", "bad:3: a message line takes at most one %s"},
      {"messages", "+ \"orphan\"\n", "bad:1: a continuation line needs a message before it"},
      {"messages", "7 E \"unclosed\n", "bad:1: quoted text not closed"},
      {"help", "help 0 0 X 0\n| xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n",
       "bad:2: the line has 61 characters, at most 60 fit"},
      {"help", "help 7 3 V 1\n| one\nhelp 8,7 3 V 1\n| two\n", "bad:3: this help key has a text already"},
      {"help", "help 7,x 3 V 1\n| one\n", "bad:1: program must be a number from 0 to 255, not \"x\""},
      {"stations", "station t\n  key f13 \"\\e\"\nend\n", "bad:2: unknown key \"f13\""},
      {"stations", "station t\n  frame \"|-+\"\nend\n", "bad:2: a frame is six characters: vertical, horizontal and the four corners"},
      {"dictionary", "application QPAY\nfile 05 x length 16 capacity 9\n  field 1 I 4\n", "bad:3: a field of type I is 2 bytes wide"},
      {"dictionary", "application QPAY\nfile 05 x length 16 capacity 9\n  field 1 T 20\n",
       "bad:2: the fields of file 5 take 20 bytes, more than its record length 16"},
      {"dictionary", "application QPAY\nfile 09 x length 64 capacity 9\n  field 241 T 6\nindex 10 i of 09 kind P fields 241 keylength 10 order 15 node 256 height 8\n",
       "bad:4: order (the largest number of keys of a node) must be even"},
      {"dictionary", "application QPAY\nfile 09 x length 64 capacity 9\n  field 241 T 6\nindex 10 i of 09 kind P fields 241 keylength 11 order 16 node 256 height 8\n",
       "bad:4: keylength must be the key fields' width + 4 = 10"},
      {"companies", "company QPAY 00\nend\n", "bad:1: a company number is two letters or digits, not 00"},
  };
  for (const BadSource& b : cases) EXPECT_EQ(first_error(b), b.error) << b.text;
}

// Dates of the sources count days as the programs do, whose 2000 has no 29 February: the
// programs show them as written.
TEST(SourceDates, CountAsTheProgramsShowThem) {
  // In the shown form "/" stands for the 1900s and "." for the 2000s, so 01/01/00 and 01.01.00 are
  // a century apart. The count ends with 1999's successor century, which leaves 2100 without a
  // day.
  const struct {
    int year, month, day;
    const char* shown;   // "" for a day the count does not have
  } cases[] = {
      {1900, 1, 1, "01/01/00"}, {1900, 2, 29, "02/29/00"}, {1999, 12, 31, "12/31/99"},
      {2000, 1, 1, "01.01.00"}, {2000, 3, 1, "03.01.00"},  {2026, 1, 1, "01.01.26"},
      {2024, 2, 29, "02.29.24"}, {2000, 2, 29, ""},        {2026, 2, 30, ""},
      {2100, 1, 1, ""},
  };
  for (const auto& c : cases) {
    const int32_t day = day_number(c.year, c.month, c.day);
    char text[9] = {};
    // format_date shows 0 as 00/00/00, so it is skipped for a day that does not exist; the
    // zero-filled buffer then stays the empty string the table expects.
    if (day > 0) format_date(day, text);
    EXPECT_STREQ(text, c.shown) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(Terminfo, CursorAddressingIsTakenApart) {
  // The first row shows the parts: lead is the text before the first coordinate, mid the text
  // between the two, trail the rest. %i adds 1 to both coordinates, while %' '%+ adds the code of
  // a blank, 32. row_first is N when %p2, the column, comes first. The form is 1 for %c, 2 for %d
  // and 3 for %3d.
  struct Case {
    const char* cup;
    const char* lead;
    const char* mid;
    const char* trail;
    int row_offset, col_offset;
    char row_first;
    int form;
  } cases[] = {
      {"\x1b[%i%p1%d;%p2%dH", "\x1b[", ";", "H", 1, 1, 'Y', 2},
      {"\x1b=%p1%' '%+%c%p2%' '%+%c", "\x1b=", "", "", 32, 32, 'Y', 1},
      {"\x1b&a%p2%dc%p1%dY", "\x1b&a", "c", "Y", 0, 0, 'N', 2},
      {"\x1b[%i%p1%3d;%p2%3dH$<5>", "\x1b[", ";", "H", 1, 1, 'Y', 3},
  };
  for (const Case& c : cases) {
    StationDef s;
    std::string problem, cup = c.cup;
    size_t pad = cup.find("$<");
    // Terminfo delays such as $<5> are not part of the cursor string, so they are cut off before
    // parsing.
    if (pad != std::string::npos) cup.erase(pad);
    ASSERT_TRUE(parse_cup(cup, s, problem)) << problem;
    EXPECT_EQ(s.cursor_lead, c.lead);
    EXPECT_EQ(s.cursor_mid, c.mid);
    EXPECT_EQ(s.cursor_trail, c.trail);
    EXPECT_EQ(s.row_offset, c.row_offset);
    EXPECT_EQ(s.col_offset, c.col_offset);
    EXPECT_EQ(s.row_first, c.row_first);
    EXPECT_EQ(s.coord_form, c.form);
  }
  StationDef s;
  std::string problem;
  // Hexadecimal coordinates have no form in a station record, so the parse fails and the problem
  // names the operator.
  EXPECT_FALSE(parse_cup("\x1b[%p1%x;%p2%xH", s, problem));
  EXPECT_EQ(problem, "cup uses %x, which a station cannot express");
}

TEST_F(Compiled, StationCommandsRewriteOneRecord) {
  std::string inst = root_ + "/inst";
  ASSERT_EQ(run_admin("station 5 --terminfo xterm --dir " + inst), 0);
  ASSERT_EQ(run_admin("printer 3 --escp --dir " + inst), 0);
  std::string config = dump("user/UTCONFIG.DAT");
  EXPECT_NE(config.find("# station 5\nstation record\n  name \"xterm\"\n  display-mode 0\n"), std::string::npos) << config;
  EXPECT_NE(config.find("  cursor-lead \"\\e[\"\n  cursor-mid \";\"\n  cursor-trail \"H\"\n  row-offset 1\n  col-offset 1\n"),
            std::string::npos);
  EXPECT_NE(config.find("# printer 3\nprinter record\n  name \"ESC/P DOT MATRIX\"\n  on 0 \"\\x0F\"\n"), std::string::npos);
  // Station 4 is next to the rewritten record and has to come through both commands still
  // undefined.
  EXPECT_NE(config.find("# station 4\n#   UNDEFINED\n"), std::string::npos);
  // Station number 32 is refused with exit status 2.
  EXPECT_EQ(run_admin("station 32 --pc --dir " + inst), 2);
}

}  // namespace
