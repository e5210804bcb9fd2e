// The action bars of the maintenance programs and the sure switch they share: a bar names
// its actions, what Quit does on it, where its sure switch stands with the switch's two
// texts, and where its Delete stands with the message a refused authorization shows.
//
// Invariants:
//  (1) Sure mode is one flag per program, on at the program's start; a bar's sure switch
//      always reads as the flag says when the bar is shown.
//  (2) A bar gives its Delete only once the company's authorization for Delete (function
//      102) is granted; a refusal is shown and the bar is read again.
#pragma once
#include <cstdint>

constexpr int kMaxActions = 9;

struct ActionBar {
  const char* items[kMaxActions + 1];  // items[1..count]; items[0] is not used ("")
  int16_t count;
  int16_t quit_mode;        // select_menu's mode: 0 Quit ends the program, 1 Quit gives 0
  int16_t sure_item;        // the sure switch's index, 0 for a bar without one
  const char* sure_on;      // its text while sure mode is on (choosing it turns it off)
  const char* sure_off;     // its text while sure mode is off
  int16_t delete_item;      // the Delete action's index, 0 for a bar without one
  int16_t delete_refusal;   // the message of a refused authorization; 0 shows its result
};

// The actions of the set-up programs' bars.
enum Action : int16_t { ACTION_ADD = 1, ACTION_CHANGE = 2, ACTION_DELETE = 3, ACTION_VIEW = 4 };

// The set-up programs' bar: Add, Change, Delete, View and "Turn Sure Off" / "Turn Sure On";
// Quit ends the program (mode 0) or gives 0 (mode 1); a refused Delete shows the result.
ActionBar maintenance_bar(int16_t quit_mode);
// A bar of `count` actions (up to kMaxActions) without a sure switch or a Delete.
ActionBar choice_bar(const char* const* actions, int16_t count, int16_t quit_mode);

bool sure_mode();
// Flips sure mode; gives 0.
int16_t toggle_sure();
// Turns sure mode off, then toggles it once, so a program starts with it on.
void reset_sure_mode();
// True when the write or delete may go ahead: sure mode is off, or the operator confirms.
bool confirmed();

// Shows the bar (Quit in its mode; program requests as select_menu takes them) and gives
// the chosen action, 1..count, or 0 for Quit in mode 1. The sure switch flips sure mode and
// the bar is read again; Delete is given only when authorized.
int16_t read_action_bar(ActionBar& bar);
// Asks the company's authorization for Delete: true when granted, else false after the
// refusal message (`refusal`, or the authorization's result when it is 0), or without a
// message when the operator backs out of the prompt.
bool delete_authorized(int16_t refusal);
