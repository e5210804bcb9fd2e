// The step engine over a table of step paths: which steps a walk enters, in which order and
// with which entry state, as the steps move forwards, back, again or by a jump, and as skip
// tests pass steps over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payroll/step_engine.h"

namespace {

// Steps 2..7 of a path. Each visit of a step takes the next move of the script; a jump's
// target and the state of AGAIN and JUMP come with the move.
struct Move {
  int16_t move;
  int16_t target = 0;
  int16_t state = 0;
};

struct Script {
  std::vector<Move> moves;
  size_t next = 0;
  unsigned skipped = 0;        // bit n: step n is skipped
  std::string visits;          // "step/state " per visit
};
Script script;

int16_t run(StepWalk& walk) {
  script.visits += std::to_string(walk.step) + "/" + std::to_string(walk.state) + " ";
  if (script.next >= script.moves.size()) return STEP_BACK;   // a runaway walk ends
  const Move m = script.moves[script.next++];
  if (m.move == STEP_AGAIN || m.move == STEP_JUMP) walk.state = m.state;
  walk.target = m.target;
  return m.move;
}

template <int n>
bool skip() {
  return (script.skipped >> n) & 1;
}

const Step kSteps[] = {
    {0, run, skip<2>}, {0, run, skip<3>}, {0, run, skip<4>},
    {0, run, skip<5>}, {0, run, skip<6>}, {0, run, skip<7>},
};

constexpr int16_t F = STEP_FORWARD, B = STEP_BACK, A = STEP_AGAIN, J = STEP_JUMP;

TEST(StepEngine, WalksAPathByItsMovesAndSkips) {
  const struct Case {
    const char* name;
    unsigned skipped;
    std::vector<Move> moves;
    int16_t result;
    const char* visits;
  } cases[] = {
      {"straight through", 0, {{F}, {F}, {F}, {F}, {F}, {F}}, 0,
       "2/0 3/0 4/0 5/0 6/0 7/0 "},
      {"a back-up resumes the step before at its last field", 0,
       {{F}, {F}, {B}, {F}, {F}, {F}, {F}, {F}}, 0,
       "2/0 3/0 4/0 3/-2 4/0 5/0 6/0 7/0 "},
      {"backing out of the first step ends the walk", 0, {{F}, {B}, {B}}, 45, "2/0 3/0 2/-2 "},
      {"a skipped step is passed over forwards and backwards", 1u << 4,
       {{F}, {F}, {B}, {B}, {F}, {F}, {F}, {F}, {F}}, 0,
       "2/0 3/0 5/0 3/-2 2/-2 3/0 5/0 6/0 7/0 "},
      {"a back-up passes several skipped steps", (1u << 4) | (1u << 5),
       {{F}, {F}, {B}, {F}, {F}, {F}}, 0, "2/0 3/0 6/0 3/-2 6/0 7/0 "},
      {"a skipped first step: backing out of the next ends the walk", 1u << 2, {{F}, {B}, {B}}, 45,
       "3/0 4/0 3/-2 "},
      {"a skipped last step: the walk ends after the step before it", 1u << 7,
       {{F}, {F}, {F}, {F}, {F}}, 0, "2/0 3/0 4/0 5/0 6/0 "},
      {"a failed check enters the step again from the state it set", 0,
       {{F}, {A, 0, -2}, {A, 0, 0}, {F}, {F}, {F}, {F}, {F}}, 0,
       "2/0 3/0 3/-2 3/0 4/0 5/0 6/0 7/0 "},
      // The kind of a deduction type: step 3 jumps over 4 and 5; backing up from 6 goes to
      // 5, the step before it by number, which the forward path did not enter.
      {"a jump forwards leaves the steps between to a back-up", 0,
       {{F}, {J, 6, 0}, {B}, {B}, {B}, {J, 6, 0}, {F}, {F}}, 0,
       "2/0 3/0 6/0 5/-2 4/-2 3/-2 6/0 7/0 "},
      // A confirmation answered No: back to the first step from its first field.
      {"a jump back starts the target from the state given", 0,
       {{F}, {F}, {F}, {F}, {F}, {J, 2, 0}, {F}, {F}, {F}, {F}, {F}, {F}}, 0,
       "2/0 3/0 4/0 5/0 6/0 7/0 2/0 3/0 4/0 5/0 6/0 7/0 "},
      {"a jump to a skipped step goes on in its direction", (1u << 3) | (1u << 5),
       {{J, 5, 0}, {J, 3, -2}, {F}, {F}, {F}, {F}}, 0, "2/0 6/0 2/-2 4/0 6/0 7/0 "},
      {"a jump past the last step ends the walk", 0, {{F}, {J, 9, 0}}, 0, "2/0 3/0 "},
      {"a jump before the first step backs out of the walk", 0, {{F}, {F}, {J, 1, 0}}, 45,
       "2/0 3/0 4/0 "},
      {"a path whose every step is skipped is passed at once", 0xFFu, {}, 0, ""},
  };
  for (const Case& c : cases) {
    script = Script{c.moves, 0, c.skipped, ""};
    StepWalk walk = step_walk(kSteps, 2, 6);
    EXPECT_EQ(walk_steps(walk), c.result) << c.name;
    EXPECT_EQ(script.visits, c.visits) << c.name;
    EXPECT_EQ(script.next, c.moves.size()) << c.name << ": moves left over";
  }
}

TEST(StepEngine, AWalkResumesWhereItIsSet) {
  // The frame walks again from the first data step after a confirmation answered No.
  script = Script{{{F}, {F}, {B}, {F}, {F}}, 0, 0, ""};
  StepWalk walk = step_walk(kSteps, 2, 6);
  walk.step = 5;
  walk.state = -2;
  EXPECT_EQ(walk_steps(walk), 0);
  EXPECT_EQ(script.visits, "5/-2 6/0 7/0 6/-2 7/0 ");
  EXPECT_EQ(walk.step, 7);
}

}  // namespace
