// Repeat Add Deds.: the deduction lines of one employee that carry the repeat mark are
// copied to every employee of a range of numbers that passes the selection tests (gross
// year and quarter to date, status, pension plan, marital status).
//
// Invariants:
//  (1) Each receiving employee is locked and read afresh before its chain changes, and
//      released after; one that another station holds is named and left as it is.
//  (2) A copy whose key the receiving employee's chain holds already is not made: running
//      the copy twice adds nothing the second time.
//  (3) A copy that cannot be linked ends the action; the lines copied before it stay.
#pragma once

// Binds the selection values (once, at the program's start).
void bind_repeat_deductions();
// The action: the employee copied from, the selection, the confirmation, then the copy,
// each receiving employee shown as it is reached, and a count of the copies at the end.
// Gives back with the work area blank.
void repeat_add_deductions();
