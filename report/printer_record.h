// The printer records of UTCONFIG.DAT (AUSER), which the report engine reads to switch a
// printer into a print mode and the administration tool writes from data/stations.stn.
//
// Record 33 + p: printer p (1..7); the default printer 99 uses record 33. 810 bytes:
//   offset size
//      0   25   printer name, zero-terminated
//     25  150   for print mode m (0..9), at 25 + 15m: the string that switches it on
//    175  150   for print mode m, at 175 + 15m: the string that switches it off
// Each string zero-terminated within its 15 bytes.
#pragma once
#include <cstdint>

constexpr int kPrinterRecordLength = 810;
constexpr int16_t kFirstPrinterRecord = 33;
constexpr int16_t kDefaultPrinter = 99;
enum PrinterOffset : int { PR_NAME = 0, PR_ON = 25, PR_OFF = 175 };
constexpr int kPrinterNameLength = 25;
constexpr int kPrintModeLength = 15;

// The record number of printer `number` (1..7, or 99 and 0 for the default printer).
constexpr int32_t printer_record_number(int number) {
  return kFirstPrinterRecord + (number == kDefaultPrinter ? 0 : number);
}
