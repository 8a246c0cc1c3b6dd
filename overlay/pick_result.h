// The answer of a three-argument pick_test: on a hit the caller's drag
// state (when given) becomes what the hit would drag, on a miss it is
// cleared; the result is 1 for a hit, else 0.
#pragma once

template <class Drag_state>
int report_hit(bool hit, Drag_state on_hit, Drag_state* ds) {
  if (ds != nullptr) *ds = hit ? on_hit : Drag_state{};
  return hit ? 1 : 0;
}
