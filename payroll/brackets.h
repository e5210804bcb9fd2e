// The bracket arithmetic of the deduction tables, shared by the deduction table program and
// the deduction table list. A table is up to 50 brackets, each an upper limit (A) and a
// percentage (B); from them follow, for each bracket, its lower limit C, the amount D that the
// brackets below it add up to, and the amount E above which its percentage applies (equal to
// C): the deduction of an amount x in bracket r is D[r] + (x - E[r]) x B[r] / 100.
//
// Invariants:
//  (1) C[1] = D[1] = E[1] = 0; once bracket r is worked out, C[r+1] = E[r+1] = A[r] and
//      D[r+1] = (A[r] - C[r]) x (B[r] / 100) + D[r]. Nothing checks that limits rise.
//  (2) The bracket that ends a table is the first whose limit is NO_LIMIT or at least
//      max_amount (payroll/control_values.h). It is stored as NO_LIMIT and worked with as
//      max_amount; the limits behind it are kept as they are and never used.
//  (3) A table none of whose 50 brackets ends it counts kNoEnd (51) brackets; the values
//      worked out from bracket 50 stand at index 51.
#pragma once
#include <cstdint>

constexpr int kBrackets = 50;
constexpr int kNoEnd = kBrackets + 1;

// The arrays of one table, indexed by bracket number 1..50 (index 0 unused, 51 the values
// that follow bracket 50).
struct BracketTable {
  double limit[kBrackets + 2];         // A, stored
  double percent[kBrackets + 2];       // B, stored
  double lower[kBrackets + 2];         // C, the amount the bracket is "over"
  double accumulated[kBrackets + 2];   // D, what the brackets below it add up to
  double excess_over[kBrackets + 2];   // E
};

// The arrays of a new table: every limit max_amount, everything else 0.
void reset_brackets(BracketTable& table, double max_amount);
// True when a bracket of this limit ends its table (invariant (2)).
bool ends_table(double limit, double max_amount);
// Works out bracket r (1..50): a limit of NO_LIMIT becomes max_amount, then the lower
// limit, accumulated amount and excess-over amount of bracket r + 1 follow from it
// (invariant (1)). Gives true when bracket r ends the table.
bool work_out_bracket(BracketTable& table, int r, double max_amount);
// Works out brackets first..last (within 1..50) in order, stopping at the one that ends the
// table. Gives the last bracket worked out.
int work_out_brackets(BracketTable& table, int first, int last, double max_amount);
// The number of brackets the table uses: the bracket that ends it, or kNoEnd.
int bracket_count(const BracketTable& table, double max_amount);

// Reads the limits (fields 337 to 340) and percentages (341 to 344) of the deduction table
// in record area 2 of the open file into A and B; C, D and E are left to be worked out.
// Gives 0, or the failure of the field access (shown by it).
int16_t read_brackets(BracketTable& table, int16_t handle);
// Writes A and B into record area 2 of the open file, the bracket that ends the table as
// NO_LIMIT (so also in the working A). Gives 0, or the failure of the field access (shown).
int16_t store_brackets(BracketTable& table, double max_amount, int16_t handle);

// The name of a table's basis (field 199 or 200) as the deduction tables show it, into
// `name` (12 bytes): -2 "Gross Limit", -1 "Gross Wages", a deduction type its description
// (field 147) when `read` gives true for its number (having read its record into the buffer
// of the open deduction type file `handle`), anything else empty.
void name_basis(int16_t basis, int16_t handle, bool (*read)(int32_t number, int16_t handle),
                char* name);
