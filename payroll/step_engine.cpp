// The step engine: moves between the steps of a table by what each step gives, passing over
// the steps that are skipped.
#include "payroll/step_engine.h"

#include "screen/screen_entry.h"

namespace {

bool skipped(const StepWalk& walk, int16_t number) {
  const Step& step = walk.steps[number - walk.first];
  return step.skipped != nullptr && step.skipped();
}

bool inside(const StepWalk& walk, int16_t number) {
  return number >= walk.first && number < walk.first + walk.count;
}

// From `number` on in `direction` (1 or -1): the first step that is not skipped, or the
// first number outside the table.
int16_t settle(const StepWalk& walk, int16_t number, int16_t direction) {
  while (inside(walk, number) && skipped(walk, number))
    number = static_cast<int16_t>(number + direction);
  return number;
}

}  // namespace

int16_t enter_screen_step(int16_t screen, StepWalk& walk) {
  const int16_t result = enter_screen(screen, 0, &walk.state);
  if (result == STEP_FORWARD || result == STEP_BACK) return result;
  walk.state = 0;
  return STEP_AGAIN;
}

StepWalk step_walk(const Step* steps, int16_t first, int16_t count) {
  return StepWalk{steps, first, count, first, 0, 0};
}

int16_t walk_steps(StepWalk& walk) {
  int16_t number = settle(walk, walk.step, 1);
  for (;;) {
    if (number >= walk.first + walk.count) return 0;
    if (number < walk.first) return STEP_BACK;
    walk.step = number;
    const Step& step = walk.steps[walk.step - walk.first];
    const int16_t move =
        step.enter != nullptr ? step.enter(walk) : enter_screen_step(step.screen, walk);
    int16_t direction = 1;
    switch (move) {
      case STEP_BACK:
        number = static_cast<int16_t>(walk.step - 1);
        direction = -1;
        walk.state = -2;
        break;
      case STEP_AGAIN:
        number = walk.step;
        break;
      case STEP_JUMP:
        number = walk.target;
        if (number < walk.step) direction = -1;
        break;
      default:
        number = static_cast<int16_t>(walk.step + 1);
        walk.state = 0;
        break;
    }
    // A jump outside the table ends the walk in its direction without a look at the steps.
    if (inside(walk, number)) number = settle(walk, number, direction);
  }
}
