// Fixture pieces of the line, distance and angle tests: the shared overlay
// fixture on a 512 x 512 pane and the capture of the log.
#pragma once

#include "tests/support/log_capture.h"
#include "tests/support/overlay_fixture.h"

namespace line_test {

inline constexpr int pane = 512;

using ::Overlay_fixture;

}  // namespace line_test
