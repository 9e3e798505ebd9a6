// No review yet: a control pass ends without a results screen.
#include "control/results_review.h"

namespace zv::control {

void ShowResults(Program&) {}

}  // namespace zv::control
