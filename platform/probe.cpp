// The operating-system probe's answers.
#include "platform/probe.h"

namespace platform {
namespace {
ProbeAnswers answers;
}

ProbeAnswers& probe() { return answers; }
void reset_probe() { answers = ProbeAnswers{}; }

}  // namespace platform
