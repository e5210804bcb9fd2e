// The process-wide application state: which application, company, program and working date
// the running program works under, and the shared scratch text.
#pragma once
#include <cstdint>

constexpr int kCompanyRecordLength = 216;

struct AppState {
  char application_code[5];    // "QPAY"
  char company_number[3];      // "00" = none
  char version_text[6];        // "02.00"
  uint8_t program_number;      // 0..99
  char program_title[41];
  uint8_t company_record[kCompanyRecordLength];  // record 0 of the company data file
};
extern AppState app;

// The working date lives in the station record (offset 786); this is its text.
char* working_date();

// One shared 80-character text for file names, prompts, formatted values and date entry.
constexpr int kScratchLength = 80;
extern char scratch_text[kScratchLength + 1];

// The version number written in file names ("02").
constexpr int kVersionNumber = 2;

// The request name of the product shell's top menu.
constexpr const char* kShellRequest = "QOMNI.OVR";

// Empties the application state and the scratch text (tests).
void reset_app_state();
