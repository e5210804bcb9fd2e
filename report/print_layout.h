// The print layout file of the report engine: its records, as the engine reads them and
// the administration tool writes and shows them.
//
// Print layout file (the company copy "%s%4s%2sPL.DAT" of AUSER, else the default copy
// "%s%4s00PL.DAT" of AFILES): a record file of 36-byte records, record 0 the record-file
// header (offset 12, big-endian: the number of records), records 1.. in ascending order of
// their first five bytes (the key). Every record begins:
//   offset size
//      0    1   program number (7 for QPAY07)
//      1    1   report format number, 1..255
//      2    1   band number; 0 for the format header
//      3    1   line within the band, from 1; 0 for the band header and repetition record
//      4    1   item type: 0 header, 1 text, 2 rule, 3 field, 5 repetition
//      5    1   column of the item's first character, from 1
//      6    2   not used
//      8   28   by kind, below
// Format header (band 0, line 0, type 0; one per format, first of its records):
//      8    2   records of the format, the header included (big-endian)
//     10    2   program field items of the format (big-endian)
//     13    1   page length in lines        14 1 line width (at most 243)
//     15   16   title, zero-terminated, at most 15 characters
//     31    1   foot lines: lines at the foot of each page that bands may not use
// Band header (line 0, type 0; first record of its band): 12 kind 'N' (lines one after
// another) or 'R' (one line printed several times across); 13 lines of the band.
// Repetition (line 0, type 5; kind 'R' only, after its band header): 8 repetitions across
// the line (at most 27); 9.. one column offset per repetition.
// Text (type 1): 10 the text, zero-terminated; at most 24 characters are printed.
// Rule (type 2): 11 last column filled; 12 the fill character.
// Field (type 3): bytes 8..26 as a screen's field item (screen/screen_format.h): 8 number,
//   17 'V' program field (else a dictionary field: application 10, file 15, part 16),
//   18 print width, 19 type, 20 decimals (bit 7: no sign column), 21 format option
//   (rounding); 22 the print edit code: 'D' shown, 'Z' or 'F' blank when zero;
//   27 the print mode of an amount's negative form: 0 the sign column, else a negative
//   byte: -4 "CR", -5 parentheses, -6 no sign; -7 and below negate first and act as the
//   mode four higher; 32 the decimal-places class 1..5, whose decimals the program set
//   (screen/screen_format.h set_decimal_places) replace those of byte 20, or 0.
// A format is its header, then for each band in ascending number its band header, its
// repetition record and its items by line; on one line texts, rules, fields, each by column.
// Items of one line are placed in that order: a later item overwrites an earlier one.
//
// In memory a record becomes a ScreenItem (screen/screen_format.h): byte 0 band, 1 type,
// 2 line, 3 column, the value pointer (program fields), bytes 8..35 as stored.
//
#pragma once
#include <cstdint>

constexpr int kLayoutRecordLength = 36;
constexpr int kMaxLineWidth = 243;
constexpr int kMaxRepetitions = 27;
constexpr int kMaxTitleLength = 15;
constexpr int kMaxTextPrinted = 24;
constexpr int kBands = 256;

enum LayoutOffset : int {
  PL_PROGRAM = 0, PL_FORMAT = 1, PL_BAND = 2, PL_LINE = 3, PL_TYPE = 4, PL_COLUMN = 5,
  PL_KEY_LENGTH = 5,
  // format header
  PL_RECORDS = 8, PL_FIELDS = 10, PL_PAGE_LENGTH = 13, PL_WIDTH = 14, PL_TITLE = 15,
  PL_FOOT_LINES = 31,
  // band header
  PL_KIND = 12, PL_BAND_LINES = 13,
  // repetition
  PL_REPEATS = 8, PL_OFFSETS = 9,
  // text and rule
  PL_TEXT = 10, PL_TEXT_ROOM = 26, PL_RULE_LAST = 11, PL_RULE_FILL = 12,
  // field: the screen field item's offsets, and
  PL_PRINT_MODE = 27, PL_DECIMAL_CLASS = 32,
};
enum LayoutItemType : uint8_t {
  PL_HEADER = 0, PL_ITEM_TEXT = 1, PL_ITEM_RULE = 2, PL_ITEM_FIELD = 3, PL_REPETITION = 5,
};
constexpr uint8_t kBandNormal = 'N';
constexpr uint8_t kBandRepeating = 'R';

