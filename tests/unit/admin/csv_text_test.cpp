// CSV text through libcsv and the code page of the record files: what a spreadsheet writes
// reads back value for value with its lines counted, what the tool writes reads back the same,
// and a character the files cannot hold is named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/code_page.h"
#include "tools/csv_text.h"

namespace {

using Cells = std::vector<std::string>;

TEST(CsvText, ReadsValuesAndTheLineEachRowBeginsOn) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<int, Cells>> rows;
  } cases[] = {
      {"plain rows, the last without a line break", "a,b\n1,2", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
      {"CR LF and empty lines", "a,b\r\n\r\n1,2\r\n", {{1, {"a", "b"}}, {3, {"1", "2"}}}},
      {"quoted comma, quote and line breaks", "x,\"1, \"\"two\"\"\nthree\r\nfour\"\nnext,row\n",
       {{1, {"x", "1, \"two\"\nthree\r\nfour"}}, {4, {"next", "row"}}}},
      {"empty values and blanks around unquoted ones", " a , ,\" b \"\n", {{1, {"a", "", " b "}}}},
      {"a byte-order mark at the start", "\xEF\xBB\xBFnumber,112\n1,x\n", {{1, {"number", "112"}}, {2, {"1", "x"}}}},
      {"UTF-8 passes as it is", "K\xC3\xB6ln,\xE2\x82\xAC\n", {{1, {"K\xC3\xB6ln", "\xE2\x82\xAC"}}}},
  };
  for (const Case& c : cases) {
    std::vector<CsvRow> rows;
    std::string problem;
    int line = 0;
    ASSERT_TRUE(read_csv(c.text, rows, problem, &line)) << c.what << ": " << problem;
    // The sizes must agree before the loop below, which uses one index for both lists.
    ASSERT_EQ(rows.size(), c.rows.size()) << c.what;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].line, c.rows[i].first) << c.what << " row " << i;
      EXPECT_EQ(rows[i].cells, c.rows[i].second) << c.what << " row " << i;
    }
  }
}

TEST(CsvText, NamesTheLineOfABrokenQuote) {
  struct Case {
    const char* what;
    std::string text;
    int line;
  } cases[] = {
      {"text after a closing quote", "a,b\n1,\"2\"x\n", 2},
      {"a quote that is never closed", "a,b\n1,2\n3,\"four\nfive\n", 3},
      {"a quote inside an unquoted value", "a,b\"c\n", 1},
  };
  for (const Case& c : cases) {
    std::vector<CsvRow> rows;
    std::string problem;
    int line = 0;
    EXPECT_FALSE(read_csv(c.text, rows, problem, &line)) << c.what;
    EXPECT_EQ(line, c.line) << c.what;
    EXPECT_FALSE(problem.empty()) << c.what;
  }
}

TEST(CsvText, WritesQuotesOnlyWhereTheValueNeedsThemAndReadsBackTheSame) {
  // Blanks at the ends need quotes because the reader strips them from unquoted values; the empty
  // value and -3 go out bare.
  const Cells cells = {"plain", "", "12.5", "a,b", "say \"hi\"", "two\nlines", " lead", "trail ", "-3"};
  std::string out;
  append_csv_row(out, cells);
  append_csv_row(out, {"x"});
  EXPECT_EQ(out, "plain,,12.5,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\" lead\",\"trail \",-3\nx\n");
  std::vector<CsvRow> rows;
  std::string problem;
  int line = 0;
  ASSERT_TRUE(read_csv(out, rows, problem, &line)) << problem;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].cells, cells);
  EXPECT_EQ(rows[1].line, 3);
}

TEST(CodePage, EveryByteOfATextGoesOutAndComesBack) {
  std::string all;
  // Bytes 9, 10 and 13 are among these and must come back too, although the next test has U+0009,
  // U+000A and U+000D refused: utf8_of_cp437 has to turn them into other characters.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string back, problem;
  ASSERT_TRUE(cp437_of_utf8(utf8_of_cp437(all), back, problem)) << problem;
  EXPECT_EQ(back, all);
  EXPECT_EQ(utf8_of_cp437("M\x81ller \x9C"), "M\xC3\xBCller \xC2\xA3");   // ü, £
}

TEST(CodePage, RefusesWhatNoFieldCanHold) {
  // CR LF reports U+000D, the first character that does not fit. C0 AF would spell a slash in two
  // bytes, which UTF-8 forbids, and E9 opens a sequence whose other bytes are absent.
  struct Case {
    const char* what;
    std::string text;
    std::string named;   // a fragment of the problem
  } cases[] = {
      {"a character CP437 lacks", "5 \xE2\x82\xAC", "\"\xE2\x82\xAC\" (U+20AC) is not in the files' code page"},
      {"a line break", "two\nlines", "a line break (U+000A) has no place in a field"},
      {"a spreadsheet's line break", "two\r\nlines", "a line break (U+000D) has no place in a field"},
      {"a tab", "a\tb", "U+0009"},
      {"bytes that are no UTF-8", "caf\xE9", "not UTF-8"},
      {"an overlong form", "\xC0\xAF", "not UTF-8"},
  };
  for (const Case& c : cases) {
    std::string bytes, problem;
    EXPECT_FALSE(cp437_of_utf8(c.text, bytes, problem)) << c.what;
    EXPECT_NE(problem.find(c.named), std::string::npos) << c.what << ": " << problem;
  }
}

}  // namespace
