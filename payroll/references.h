// What set-up records, employees and lines refer to by number or code (pay types, deduction
// types, workers' compensation codes, unions, work orders / cost centers): whether it is on
// file, and the name a screen shows beside it. The programs keep each name in a variable of
// their own, since a file has one record area, which these reads overwrite.
#pragma once
#include <cstddef>
#include <cstdint>

#include "payroll/keyed_file.h"

// Unions are kept in the code file under "~~~" and three digits.
constexpr char kUnionMark[] = "~~~";
constexpr int kUnionMax = 255;

// The text field `field` of record `number` of a numbered file into `name` (`size` bytes).
// Gives 0; 62 for a number below 1 or a slot not in use (the name empty, so a line whose
// item was deleted since shows none); or the failure of the read (6 while another station
// holds the record).
int16_t numbered_name(int16_t handle, int16_t field, int32_t number, char* name, size_t size);

// The text field `field` of the record whose code is `code` into `name`, found whole through
// the keyed file's index (`codes`: the file, its index and the code's width). Gives 0, or 33
// when no record has the code (the name empty). The record is left in area 2 of the file.
int16_t code_name(const KeyedFile& codes, const char* code, int16_t field, char* name,
                  size_t size);

// True for a code that is a union's (it begins with the mark).
bool is_union_code(const char* code);
// The code of union `number` (1..255) into `code` (at least 7 bytes).
void union_code(int number, char* code);
// The name of union `number` from the code file: 0 with an empty name for 0 (none); else as
// code_name (33 when the union is not on file).
int16_t union_name(const KeyedFile& codes, int number, char* name, size_t size);
