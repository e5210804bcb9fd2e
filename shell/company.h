// Company, working date and program authorization: the common start of every program.
//
// Company data file "%s%4s%2sDS.DAT" (AUSER, application, company), 216-byte records:
//   record 0   company record: 0 number (2), 3 name (zero-terminated), 189 product title
//   record 1   one byte per program 0..99: 0 unavailable, else its path table index
//   record 2   108 big-endian words: authorization code of program n (1..99) or function n
//              (100 Clear, 101 Purge, 102 Delete, 103 Reprint, 104 System Manager); 0 = none
#pragma once
#include <cstdint>

constexpr int16_t AUTH_CLEAR = 100, AUTH_PURGE = 101, AUTH_DELETE = 102, AUTH_REPRINT = 103,
                  AUTH_SYSTEM_MANAGER = 104;

int16_t program_start();
int16_t set_date_from_system();
int16_t enter_new_date();
int16_t enter_new_company();
int16_t check_authorization(const char* application, const char* company, int16_t n);
int16_t load_company_record(const char* application, const char* company);
// "%s%4s%2sDS.DAT" into `name` (at least 80 bytes).
void company_file_name(char* name, const char* application, const char* company);
