// The general-ledger accounts that set-up records name. A company linked to a ledger (the
// ledger company of its payroll control values) has its accounts checked against the
// account index of that ledger company; without a link every account is taken as typed.
#pragma once
#include <cstdint>

// The ledger company's files a program consults while it runs.
struct LedgerLink {
  int16_t accounts = -1;   // QLED file 01, the accounts
  int16_t index = -1;      // QLED file 03, their index by account number
};

// Opens files 01 and 03 of the ledger company when the link is active (the payroll control
// values are read); without a link the handles stay -1. A linked ledger company without
// those files is named in message 115, and the program ends with a request for the module
// menu.
void open_ledger(LedgerLink& link);
// The same without the message and the end: gives false, the handles -1, when the linked
// ledger company has not got the files.
bool open_ledger_files(LedgerLink& link);
bool ledger_linked(const LedgerLink& link);
// Checks the account text `account` (at least padded_length + 1 bytes) with the link: its
// trailing blanks dropped, it is padded on the right with '0' to `padded_length` (the padded
// text replaces the entry) and searched in the account index with the first `prefix`
// characters. A blank account is checked (as zeros) only when `check_blank`. Gives 0 when it
// is found, not checked or there is no link; else 114 after showing it.
int16_t check_ledger_account(const LedgerLink& link, char* account, int16_t padded_length,
                             int16_t prefix, bool check_blank);
