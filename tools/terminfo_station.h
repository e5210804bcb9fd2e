// A terminal station generated from the terminfo description of a terminal type.
#pragma once
#include <string>

#include "tools/station_source.h"

// Fills `out` from terminfo for `term`: cup parsed into cursor lead, separator and trailer
// (parameters of the %p1%d / %p2%d kind, %i, %c, %2d, %3d and %'c'%+ offsets), sgr0/bold/rev/
// smul for the attributes, clear (after smkx, so the keys send what kcuu1.. say), the cursor,
// function, delete and backspace keys, Esc as Esc Esc. Gives false with `problem` when the
// type is unknown, a capability is missing or too long, or cup has another form.
bool station_from_terminfo(const std::string& term, StationDef& out, std::string& problem);
// The cursor addressing part alone, from a cup string (tests).
bool parse_cup(const std::string& cup, StationDef& out, std::string& problem);
