// The ledger link's files and the account check.
#include "payroll/ledger_check.h"

#include <cstring>
#include <vector>

#include "core/process.h"
#include "core/show_message.h"
#include "payroll/control_values.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/index_file.h"

namespace {

constexpr char kLedgerApplication[] = "QLED";
constexpr int16_t MSG_NOT_IN_LEDGER = 114;
constexpr int16_t MSG_LEDGER_MISSING = 115;
constexpr int16_t kLedgerAccounts = 1;

}  // namespace

bool open_ledger_files(LedgerLink& link) {
  // Both handles start at -1, so a company without a link returns true with nothing open.
  link = LedgerLink{};
  if (!ledger_link_active()) return true;
  // Entries marked optional and the file's own message held back, so that a failure comes
  // back here.
  FileListEntry list[] = {{-kLedgerAccounts, 1, 0, &link.accounts},
                          {-GL_ACCOUNT_INDEX, 1, 0, &link.index},
                          {0, 0, 0, nullptr}};
  // The previous hold is put back rather than cleared, so a caller already holding messages keeps
  // its hold.
  const uint8_t hold = message_hold;
  message_hold = 1;
  const int16_t opened = open_file_list(kLedgerApplication, payroll_control().gl_company, list);
  message_hold = hold;
  if (opened == 0) return true;
  // One file may be open when the other fails; the reset then leaves both handles at -1, so
  // ledger_linked gives false.
  close_file_list(list);
  link = LedgerLink{};
  return false;
}

void open_ledger(LedgerLink& link) {
  // The message names the ledger company; the program cannot check its accounts without it.
  if (open_ledger_files(link)) return;
  show_message(0, MSG_LEDGER_MISSING, payroll_control().gl_company);
  char menu[] = "P00";
  request_program(menu);
}

bool ledger_linked(const LedgerLink& link) { return link.index >= 0; }

int16_t check_ledger_account(const LedgerLink& link, char* account, int16_t padded_length,
                             int16_t prefix, bool check_blank) {
  // Returns before the text is touched: without a link the entry is not padded.
  if (!ledger_linked(link)) return 0;
  // With padded_length 6, "12  " becomes "120000" and a checked blank "000000"; a longer text is
  // not cut.
  size_t length = std::strlen(account);
  while (length > 0 && account[length - 1] == ' ') --length;
  if (length == 0 && !check_blank) return 0;
  while (length < static_cast<size_t>(padded_length)) account[length++] = '0';
  account[length] = '\0';
  const OpenFile* index = open_file(link.index);
  // Zero-filled to the index's record length, and lengthened if the account needs more, so the
  // copy fits.
  std::vector<uint8_t> key(index != nullptr ? index->record_length : 0u, 0);
  if (key.size() < length) key.resize(length, 0);
  std::memcpy(key.data(), account, length);
  // With prefix 4, "120000" passes on a key beginning "1200"; a search that fails also ends in
  // message 114.
  if (index_search(key.data(), prefix, 0, link.index) > 0) return 0;
  return show_message(0, MSG_NOT_IN_LEDGER, "");
}
