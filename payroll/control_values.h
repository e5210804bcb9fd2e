// The payroll control values of a company, read at every program's start from the header
// record of the employee file: decimal places, how hours are held and shown, the ledger link.
#pragma once
#include <cstdint>

struct PayrollControl {
  // Decimal places by class, entries 1..5 (entry 0 and entry 4 stay 0).
  uint8_t decimals_table[6];
  // Hours held as hours.minutes (A) and shown and entered as hh:mm (B).
  bool hours_as_minutes;
  bool hours_shown_hhmm;
  // General-ledger company, "00" when there is no ledger link.
  char gl_company[3];
  // The largest amount: (11 - amount decimals) nines and ".00".
  double max_amount;
};
PayrollControl& payroll_control();

// Reads the header record of the open employee file into the control values and hands the
// decimals table to the screen layer. Without class 2 the table's entry 2 stays 0 (the
// deduction table program). Gives 0 or the result of the read.
int16_t read_payroll_control(int16_t employee_handle, bool with_class_2);
// True when the ledger link is active: both characters of the code letters or digits, not "00".
bool ledger_link_active();
// The largest amount for a number of amount decimals.
double max_amount_for(int decimals);
