// What the screen-format test program and its end-to-end tests share: the program's identity,
// its keyed data file and the texts of its message file.
#pragma once
#include <cstdint>

namespace screen_program {

inline constexpr char kApplication[] = "QTST";
inline constexpr char kCompany[] = "01";
inline constexpr uint8_t kProgram = 90;
inline constexpr uint8_t kProgramWithoutScreens = 91;
// The station's working date (a date of the 2000s).
inline constexpr char kWorkingDate[9] = "06.15.24";

// File 1: codes (the key, field 10) and names (field 11); file 2 its key index.
inline constexpr uint8_t kDataFile = 1;
inline constexpr uint8_t kIndexFile = 2;
inline constexpr uint16_t kCodeField = 10;
inline constexpr uint16_t kNameField = 11;
inline constexpr int kCodeLength = 6;
inline constexpr int kNameLength = 20;
inline constexpr int kDataRecordLength = 32;
inline constexpr int kKeyLength = kCodeLength + 4;
inline constexpr int kIndexKeys = 4;
inline constexpr int32_t kCapacity = 30;

struct Code {
  const char* code;
  const char* name;
};
// Added in this order: record n holds the nth code.
inline constexpr Code kCodes[] = {
    {"BAKER", "Baker Street"}, {"ABLE", "Able Company"},   {"ECHO", "Echo Valley"},
    {"ALPHA", "Alpha Works"},  {"DELTA", "Delta Freight"}, {"ACORN", "Acorn Supplies"},
    {"GOLF", "Golf Course"},   {"BRAVO", "Bravo Foods"},   {"INDIA", "India House"},
    {"CAROL", "Carol Singers"}, {"HOTEL", "Hotel Central"}, {"FOXTRT", "Foxtrot Dance"},
};
inline constexpr int kCodeCount = sizeof kCodes / sizeof kCodes[0];
// The record the values scenario reads for its dictionary field.
inline constexpr int32_t kShownRecord = 2;

inline const char* message_text(int number) {
  switch (number) {
    case 12: return "File not open: %s";
    case 42: return "The screen has no fields.";
    case 44: return "Screen format not found.";
    case 46: return "No field for that variable.";
    case 47: return "Screen format file is damaged.";
    case 62: return "Invalid entry.";
    default: return "Test message.";
  }
}

}  // namespace screen_program
