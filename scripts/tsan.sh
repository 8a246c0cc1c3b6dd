#!/usr/bin/env bash
# ThreadSanitizer run: builds, in a build directory of its own, only the test
# programs of code with library-wide state (the host services: message
# router, logging, clipboard, overlay type registry; the font-size limits of
# the image information; the localizer overlays' registry) and the two-pane
# stress of the viewer, and runs them.
# Fails on any test failure or race.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TSAN_BUILD:-$root/build/tsan}"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOVERLAY_TSAN=ON >/dev/null

programs=(test_host)
[ -d "$root/tests/info" ] && programs+=(test_info)
# The localizer overlays' shared list and display state.
[ -d "$root/tests/reference" ] && programs+=(test_reference)
# Two views, each on a thread of its own (one thread per pane).
[ -d "$root/tests/threads" ] && programs+=(test_threads)
cmake --build "$build" --target "${programs[@]}" -j "$(nproc)"

status=0
for program in "${programs[@]}"; do
  echo "== $program (ThreadSanitizer)"
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}" \
    "$build/tests/$program" || status=1
done
exit "$status"
