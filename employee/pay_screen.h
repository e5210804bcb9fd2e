// The employee's pay screen: fifteen leave values (three rows of hours with an amount each),
// up to five pay types with their rates and the hours of the first three, and three standard
// hour quantities. A rate per hour of the first pay type sets the rates of hourly second
// and third pay types (time and a half, double time).
#pragma once
#include <cstdint>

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
