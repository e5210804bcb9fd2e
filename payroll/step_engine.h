// The step engine of the maintenance programs: a program describes the path of its Add and
// Change (the steps after the key) as a table of numbered steps, and the engine walks it,
// forwards as the steps complete and backwards as the operator backs out of them. The
// maintenance frame runs the walk between the key and the write; a program with a path of
// its own (a line editor, a page of rows) may walk a table of its own the same way.
//
// Invariants:
//  (1) A step whose skip test holds is never entered: moving forwards, backwards or by a
//      jump passes over it to the next step in the same direction.
//  (2) A step reached by moving forwards starts at its first field (state 0); one reached by
//      backing up resumes at its last field (state -2); one entered again or reached by a
//      jump starts from the state its routine set.
//  (3) The walk ends only by moving forwards past its last step (0) or backwards before its
//      first (45), whether step by step, through skipped steps or by a jump.
#pragma once
#include <cstdint>

struct StepWalk;

// What a step's routine gives the engine.
enum StepMove : int16_t {
  STEP_FORWARD = 0,   // on to the next step
  STEP_AGAIN = 1,     // this step once more, from walk.state (a failed check)
  STEP_JUMP = 2,      // to step walk.target, from walk.state
  STEP_BACK = 45,     // back to the previous step (the back-out result of every entry)
};

struct Step {
  // The screen the step enters when it has no routine of its own: enter_screen (screen, 0,
  // state); its back-out backs up, a failed store (shown by the entry) enters it again.
  int16_t screen;
  // The step's own routine: enters what the step enters and gives a StepMove.
  int16_t (*enter)(StepWalk& walk);
  // True while the step is passed over (by a kind or a flag the earlier steps set); null
  // for a step that is always entered.
  bool (*skipped)();
};

struct StepWalk {
  const Step* steps;   // the table; steps[0] is step number `first`
  int16_t first;
  int16_t count;
  int16_t step;        // the step being entered: its number
  int16_t state;       // the entry state word it is entered with
  int16_t target;      // STEP_JUMP: the number of the step to go to
};

// A step that enters `screen` as a whole, for a routine whose screen depends on what the
// earlier steps set: its back-out backs up; a failed store (shown by the entry) enters it
// again from its first field.
int16_t enter_screen_step(int16_t screen, StepWalk& walk);

// A walk over `count` steps numbered from `first`, to start at `first` with state 0.
StepWalk step_walk(const Step* steps, int16_t first, int16_t count);
// Walks from walk.step with walk.state. Gives 0 when the walk moved forwards past its last
// step, 45 when it moved backwards before its first; walk.step then names the step it left
// from. A step's routine may read and set walk.state, and sets walk.target for a jump (a
// target past the last step ends the walk with 0, one before the first with 45).
int16_t walk_steps(StepWalk& walk);
