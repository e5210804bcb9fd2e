// Company, working date and program authorization: the common start of every program.
//
// Company data file "%s%4s%2sDS.DAT" (AUSER, application, company), 216-byte records:
//   record 0   company record (kept in app.company_record):
//                offset size
//                   0    2   company number
//                   3  186   name, zero-terminated
//                 189   27   product title, zero-terminated
//   record 1   one byte per program 0..99: 0 unavailable, else its path table index
//   record 2   108 big-endian words: authorization code of program n (1..99) or function n
//              (100 Clear, 101 Purge, 102 Delete, 103 Reprint, 104 System Manager); 0 = none
#pragma once
#include <cstdint>

constexpr int kCompanyRecordNumber = 0;
constexpr int kCompanyProgramsRecord = 1;
constexpr int kCompanyAuthorizationRecord = 2;
enum CompanyOffset : int { COMPANY_NUMBER = 0, COMPANY_NAME = 3, COMPANY_TITLE = 189 };
constexpr int kCompanyPrograms = 100;
constexpr int kCompanyAuthorizations = 108;

constexpr int16_t AUTH_CLEAR = 100, AUTH_PURGE = 101, AUTH_DELETE = 102, AUTH_REPRINT = 103,
                  AUTH_SYSTEM_MANAGER = 104;


// The common start of every program (after it set its application, version text, program
// number and title): station record, working date, company and its authorization. Gives
// the result of load_company_record; a station without a record, a wrong authorization
// code or a back-out of its prompt ends the program with a request instead.
int16_t program_start();
// The system date becomes the working date, stored in this station's record of
// UTCONFIG.DAT. Gives 0 or the result of the failed open, read or write (shown, context 136).
int16_t set_date_from_system();
// The Date choice. Gives 0, 62 without a station record, or a result code (shown).
int16_t enter_new_date();
// The New choice. Gives 0, 45 when backed out, or a result code (shown).
int16_t enter_new_company();
// Asks for the company's authorization code of program or function n when it has one; the
// typed code is echoed as X only, Backspace takes back the last character. Gives 0 when
// allowed, 22 for a wrong code or n outside 0..104, 45 when the operator backs out (Up,
// Esc, Tab before the first character, or "-" typed alone), 66 when the company data file
// does not exist, or another result code.
int16_t check_authorization(const char* application, const char* company, int16_t n);
// Record 0 of the company data file into app.company_record (the built-in company for an
// application ending in IL; all zero for company "00"). Gives 0, 66 when the file does not
// exist, or a result code.
int16_t load_company_record(const char* application, const char* company);
// True for a company number of two letters or digits: the only ones that name a file.
bool company_number_valid(const char* company);
// "%s%4s%2sDS.DAT" (AUSER, application, company) into `name` (kFileNameLength bytes);
// `name` is left empty for an invalid company number or a name that does not fit.
void company_file_name(char* name, const char* application, const char* company);
// Opens the company data file (mode as file service 2). Gives 0 and the handle, 1 for an
// invalid company number (as for a missing file), or the open's result.
int16_t open_company_data(const char* application, const char* company, int16_t mode,
                          int16_t* handle);
