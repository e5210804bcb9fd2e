// Golden screens: the 80x25 screen a terminal shows, as a text picture with a second
// picture of its attributes, compared with a file of tests/golden/ or, when QPAY_GOLDEN is
// "update" (`make golden`), written to it.
//
// A golden file:
//   <title>, 80x25, cursor (row,col)
//    0|Solvanter+ Grande                    Payroll ...|      the text, one line per row
//   ...
//   attributes
//    0|AAAAAAAAAAAAAAAAAAAAAAAAA.....BBBBBBB...|             one letter per cell, '.' the
//   ...                                                        attribute most cells have
//   . fg=7 bg=0                                                what each letter stands for
//   A fg=15 bg=4
// so that a diff of two versions shows which cells changed, in their place.
#pragma once
#include <string>

#include "tests/e2e/harness.h"

namespace e2e {

// The picture of the terminal's screen as it stands.
std::string screen_picture(const Terminal& t, const std::string& title);

// Compares `picture` with tests/golden/<name>.txt of the source tree ($QPAY_SOURCE), or
// writes it there when QPAY_GOLDEN=update. Gives "" when they agree (or it was written),
// else what differs: the rows that changed, expected and shown, and how to refresh.
std::string check_golden(const std::string& name, const std::string& picture);

// The folder of the golden files, with its final '/'.
std::string golden_dir();

}  // namespace e2e
