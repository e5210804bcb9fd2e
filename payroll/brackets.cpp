// The bracket arithmetic of the deduction tables and the brackets' place in the record.
#include "payroll/brackets.h"

#include <cstring>

#include "payroll/setup_records.h"
#include "records/dictionary.h"

namespace {

// The record keeps the 50 limits in four blocks of raw 8-byte values (fields 337 to 340),
// and the 50 percentages likewise (341 to 344): brackets 1-15, 16-30, 31-45 and 46-50.
constexpr int kBlocks = 4;
// The counts add up to the 50 brackets, so with `first` starting at 1 the blocks begin at elements
// 1, 16, 31 and 46.
constexpr int kBlockBrackets[kBlocks] = {15, 15, 15, 5};

// Moves the blocks between the record area and the arrays (from bracket 1 on).
int16_t move_blocks(double* limits, double* percents, int16_t handle, bool store) {
  int first = 1;
  for (int b = 0; b < kBlocks; ++b) {
    const auto limit_field = static_cast<int16_t>(TB_LIMITS_1 + b);
    const auto percent_field = static_cast<int16_t>(TB_PERCENTS_1 + b);
    int16_t result = store ? field_put(PART_DATA, limit_field, limits + first, handle)
                           : field_get(PART_DATA, limit_field, limits + first, handle);
    if (result == 0)
      result = store ? field_put(PART_DATA, percent_field, percents + first, handle)
                     : field_get(PART_DATA, percent_field, percents + first, handle);
    // Blocks moved before a failure stay moved, so after a nonzero result the target may hold a
    // mix of old and new brackets.
    if (result != 0) return result;
    first += kBlockBrackets[b];
  }
  return 0;
}

}  // namespace

void reset_brackets(BracketTable& table, double max_amount) {
  // Zeroing sets C, D and E of bracket 1, which no later step writes: work_out_bracket fills only
  // r + 1.
  table = BracketTable{};
  for (double& limit : table.limit) limit = max_amount;
}

bool ends_table(double limit, double max_amount) {
  return limit == NO_LIMIT || limit >= max_amount;
}

bool work_out_bracket(BracketTable& table, int r, double max_amount) {
  if (table.limit[r] == NO_LIMIT) table.limit[r] = max_amount;
  const double limit = table.limit[r];
  table.lower[r + 1] = limit;
  table.excess_over[r + 1] = limit;
  // With limits 1000 and 3000 at 10 and 20 percent, D[2] = 1000 x 0.10 + 0 = 100 and D[3] = 2000 x
  // 0.20 + 100 = 500.
  table.accumulated[r + 1] =
      (limit - table.lower[r]) * (table.percent[r] / 100) + table.accumulated[r];
  return limit >= max_amount;
}

// Bracket `first` builds on its own C and D, so when it is above 1 the brackets below it must
// already be worked out.
int work_out_brackets(BracketTable& table, int first, int last, double max_amount) {
  int r = first;
  while (!work_out_bracket(table, r, max_amount) && r < last) ++r;
  return r;
}

int bracket_count(const BracketTable& table, double max_amount) {
  for (int r = 1; r <= kBrackets; ++r)
    if (ends_table(table.limit[r], max_amount)) return r;
  return kNoEnd;
}

int16_t read_brackets(BracketTable& table, int16_t handle) {
  return move_blocks(table.limit, table.percent, handle, false);
}

int16_t store_brackets(BracketTable& table, double max_amount, int16_t handle) {
  const int count = bracket_count(table, max_amount);
  // With kNoEnd no bracket ends the table, and element 51 belongs to no stored block.
  if (count <= kBrackets) table.limit[count] = NO_LIMIT;
  return move_blocks(table.limit, table.percent, handle, true);
}

void name_basis(int16_t basis, int16_t handle, bool (*read)(int32_t number, int16_t handle),
                char* name) {
  name[0] = '\0';
  if (basis == -2) std::strcpy(name, "Gross Limit");
  if (basis == -1) std::strcpy(name, "Gross Wages");
  // `read` must succeed before field_get, which takes the description from the buffer it filled. A
  // basis of 0 or below -2 leaves the name empty.
  if (basis >= 1 && read(basis, handle)) field_get(PART_DATA, DT_DESCRIPTION, name, handle);
}
