// The payroll set-up files of a company and the dictionary numbers of the fields the programs
// name. Every other field is reached only through screen-format bindings.
#pragma once
#include <cstdint>

enum PayrollFile : int16_t {
  FILE_EMPLOYEES = 1,
  FILE_EMPLOYEE_NUMBER_INDEX = 2,
  FILE_EMPLOYEE_NAME_INDEX = 3,
  FILE_EMPLOYEE_THIRD_INDEX = 4,
  FILE_PAY_TYPES = 5,
  FILE_DEDUCTION_TYPES = 6,
  FILE_DEDUCTION_TABLES = 7,
  FILE_WC_UNION = 9,
  FILE_WC_UNION_INDEX = 10,
  FILE_COST_CENTERS = 11,
  FILE_COST_CENTER_INDEX = 12,
  FILE_DEDUCTION_LINES = 16,
  FILE_PAY_LINES = 17,
  FILE_THIRD_LINES = 18,
};
// File 03 of the general-ledger application: its account index.
constexpr int16_t GL_ACCOUNT_INDEX = 3;

// Record parts of the dictionary.
constexpr int16_t PART_HEADER = 1;
constexpr int16_t PART_DATA = 2;

// Header record of every numbered file.
constexpr int16_t FIELD_CAPACITY = 3;

// Payroll control values, header record of the employee file.
enum ControlField : int16_t {
  CTL_AMOUNT_DECIMALS = 18,
  CTL_DECIMALS_CLASS_2 = 29,
  CTL_DECIMALS_CLASS_3 = 19,
  CTL_DECIMALS_CLASS_5 = 20,
  CTL_HOURS_AS_MINUTES = 26,
  CTL_HOURS_SHOWN_HHMM = 27,
  CTL_GL_COMPANY = 336,
  // The summaries the deduction type list prints after its list: Y/N, then ten pairs of a
  // deduction type (I) and a value (D), 371/372 .. 389/390; Y/N, then twelve pay types (I).
  CTL_DEDUCTION_SUMMARY = 370,
  CTL_SUMMARY_DEDUCTION_1 = 371,
  CTL_PAY_TYPE_SUMMARY = 391,
  CTL_SUMMARY_PAY_TYPE_1 = 392,
};
constexpr int kSummaryDeductions = 10;
constexpr int kSummaryPayTypes = 12;

// Pay type record (file 05).
enum PayTypeField : int16_t {
  PT_DESCRIPTION = 112,
  PT_CODE_LETTER = 113,
  PT_RATE_FLAG = 114,
  PT_TIPS_FLAG = 116,
  PT_RATE = 118,
  PT_DEDUCTION_1 = 121,        // entries 1..10: 120 + k
  PT_DEDUCTION_11 = 364,       // entries 11..16: 353 + k
  PT_HOURS_1 = 131,
  PT_HOURS_2 = 136,
  PT_HOURS_3 = 141,
  PT_QUESTION_ANSWER = 146,
  PT_ABSENCE_KIND = 327,
  PT_ADDED_1 = 331,
  PT_ADDED_2 = 332,
  PT_KIND = 358,
};
constexpr int kPayTypeDeductions = 16;
// The field of deduction entry k (1..16) of a pay type.
constexpr int16_t pay_type_deduction_field(int k) {
  return static_cast<int16_t>(k <= 10 ? 120 + k : 353 + k);
}
// Kind codes 0..4; 5 is added for a mandatory pay type.
constexpr int kMandatoryKindOffset = 5;

// Deduction type record (file 06).
enum DeductionTypeField : int16_t {
  DT_ACCOUNT_1 = 15,
  DT_ACCOUNT_2 = 16,
  DT_DESCRIPTION = 147,
  DT_FULL_NAME = 148,
  DT_AMOUNT_1 = 151,
  DT_CALCULATION = 159,       // P percent, F fixed amount
  DT_FLAG_331 = 331,
  DT_KIND = 333,
  DT_FLAG_361 = 361,
  DT_CODE_362 = 362,
  DT_CODE_363 = 363,
};

// Deduction table record (file 07).
enum DeductionTableField : int16_t {
  TB_PERCENTAGE_APPLIED = 161,
  TB_ANNUALIZE = 167,
  TB_ROUND_WHOLE = 168,
  TB_RESIDENTS_ONLY = 188,
  TB_BASIS_1_VALUES = 174,     // four values each
  TB_BASIS_2_VALUES = 178,
  TB_BASIS_1_CREDIT = 185,
  TB_BASIS_2_CREDIT = 186,
  TB_BASIS_1 = 199,
  TB_BASIS_2 = 200,
  TB_METHOD = 201,
  TB_LIMITS_1 = 337,
  TB_LIMITS_4 = 340,
  TB_PERCENTS_1 = 341,
  TB_PERCENTS_4 = 344,
};
constexpr double NO_LIMIT = 999999999.0;

// Workers' compensation and union record (file 09).
enum WcUnionField : int16_t {
  WU_CODE = 241,
  WU_DESCRIPTION = 242,
  WU_HOURS_1 = 247,
  WU_HOURS_2 = 251,
  WU_HOURS_3 = 255,
  WU_DEDUCTION_TYPE = 259,
  WU_UNION_MARK = 351,        // 1 for a union
  WU_OVERTIME_PREMIUM = 246,  // workers' compensation: E excluded from the wages, I included
};

// Employee record (file 01).
enum EmployeeField : int16_t {
  EM_NUMBER = 16,
  EM_NAME = 17,
  EM_FIRST_DEDUCTION_LINE = 8,
  EM_FIRST_PAY_LINE = 10,
  EM_FIRST_NOTE_LINE = 12,
  EM_LAST_NOTE_LINE = 13,
  EM_HIRE_DATE = 35,           // a day number
  EM_FEDERAL_EXEMPTIONS = 39,
  EM_PENSION_PLAN = 40,        // Y/N
  EM_MARITAL_STATUS = 41,      // S single, M married, H head of household
  EM_STATUS = 43,              // A active, C casual, T terminated
  EM_WORK_ORDER = 48,
  EM_WC_CODE = 49,
  EM_UNION = 290,
  EM_YEAR_TO_DATE_GROSS = 51,
  EM_QUARTER_TO_DATE_GROSS = 52,
  EM_PAY_VALUE_1 = 53,         // the fifteen values of the pay screen, 53..67
  EM_SALARIED = 68,            // non-zero: the salary screen applies
  EM_PAY_PERIODS = 328,
  EM_CHECKS_THIS_YEAR = 334,   // an employee with checks cannot be deleted
  EM_PAY_TYPE_1 = 72, EM_RATE_1 = 73, EM_HOURS_1 = 76,
  EM_PAY_TYPE_2 = 77, EM_RATE_2 = 78, EM_HOURS_2 = 79,
  EM_PAY_TYPE_3 = 80, EM_RATE_3 = 81, EM_HOURS_3 = 82,
  EM_PAY_TYPE_4 = 83, EM_RATE_4 = 84,
  EM_PAY_TYPE_5 = 85, EM_RATE_5 = 86,
  EM_STANDARD_HOURS_1 = 87, EM_STANDARD_HOURS_2 = 94, EM_STANDARD_HOURS_3 = 101,
};
constexpr int kPayValues = 15;

// Work order / cost center record (file 11).
enum CostCenterField : int16_t {
  CC_FIRST_DEDUCTION_LINE = 8,
  CC_LAST_DEDUCTION_LINE = 9,
  CC_FIRST_PAY_LINE = 10,
  CC_LAST_PAY_LINE = 11,
  CC_ACCOUNT = 14,
  CC_ACCOUNT_CODE = 15,
  CC_CODE = 260,
  CC_DESCRIPTION = 261,
  CC_KIND = 262,             // W work order, C cost center
};

// Line records (files 16 and 17).
enum LineField : int16_t {
  LN_OWNER = 5,
  LN_NEXT = 6,
  LN_PREVIOUS = 7,
  LN_PAY_OWNER_KIND = 308,
  LN_PAY_TYPE = 309,
  LN_WC_CODE = 49,
  LN_UNION = 290,
  LN_PAY_HOURS_1 = 310,        // group g (0..2): hours 310 + 5 g, its second value 311 + 5 g
  LN_PAY_RATE_1 = 311,
  LN_DEDUCTION_OWNER_KIND = 304,
  LN_DEDUCTION_TYPE = 294,
  LN_DEDUCTION_VALUE_1 = 295,  // groups of two: 295-296, 297-298, 299-300
  LN_DEDUCTION_VALUE_2 = 297,
  LN_DEDUCTION_VALUE_3 = 299,
  LN_WORK_ORDER = 48,          // lines of an employee: their work order / cost center
  LN_REPEAT_MARK = 301,        // deduction lines of an employee: not blank, Repeat Add Deds. copies it
  LN_NOTE_OWNER_KIND = 305,    // file 18
};
constexpr int kLineGroups = 3;
constexpr int kPayGroupFields = 5;

// Where a chain of lines keeps its place: the lines' owner kind field, and the owner's
// fields of its first and last line. Work orders / cost centers (file 11) and employees
// (file 01) hold their chains in the same fields.
struct ChainFields {
  int16_t owner_kind;
  int16_t first;
  int16_t last;
};
constexpr ChainFields kPayLineChain = {LN_PAY_OWNER_KIND, CC_FIRST_PAY_LINE, CC_LAST_PAY_LINE};
constexpr ChainFields kDeductionLineChain = {LN_DEDUCTION_OWNER_KIND, CC_FIRST_DEDUCTION_LINE,
                                             CC_LAST_DEDUCTION_LINE};
// The third chain of an employee, whose lines are only deleted with the employee.
constexpr ChainFields kNoteLineChain = {LN_NOTE_OWNER_KIND, EM_FIRST_NOTE_LINE, EM_LAST_NOTE_LINE};
