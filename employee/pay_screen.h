// The employee's pay screen: fifteen leave values (three rows of hours with an amount each),
// up to five pay types with their rates and the hours of the first three, and three standard
// hour quantities. A rate per hour of the first pay type sets the rates of hourly second
// and third pay types (time and a half, double time).
#pragma once
#include <cstddef>
#include <cstdint>

struct HourField;
struct VariableField;

// Binds the screen's variables (once, at the program's start).
void bind_pay_screen();
// The pay screen for employee `record`, read into area 2 of the employee file and locked by
// the caller: the values are entered in turn (backing out of the first leaves), then
// confirmed while sure mode is on and written ('P'); "N" leaves without writing, the record
// area read back as it is on file. After a write the operator may go on to the lines. The
// pay screen holds the work area until it gives back.
void run_pay_screen(int32_t record);
// View: paints the pay screen and shows the values of the employee in area 2.
void show_pay_screen();

// The rules the pay screen's steps and qpay-admin import share (payroll/record_rules.h).
// The pay types run from 0 to the capacity of the pay type file.
void set_pay_type_limits(int32_t pay_type_capacity);
// A pay type of the employee: 0 (none), or one on file, whose name is given. Gives 0, 62 or
// the failure of the read (6 while another station holds it).
int16_t pay_type_refused(int16_t pay_types, int16_t number, char* name, size_t size);
// The employee's five pay types in area 2 of `handle`, as pay_type_refused; *field the one
// at fault.
int16_t check_pay_types(int16_t pay_types, int16_t handle, int16_t* field);
// Whether the pay screen's `screen` is entered for the employee in area 2 of `handle`: the
// rate of a pay type 0 is not.
bool pay_screen_entered(int16_t screen, int16_t handle);
// The pay screen's hour quantities, and its values entered through variables.
const HourField* pay_screen_hours(int16_t* count);
const VariableField* pay_screen_variables(int16_t* count);
