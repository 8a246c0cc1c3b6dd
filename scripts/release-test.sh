#!/usr/bin/env bash
# The plain Release run: builds the whole tree with -O2 and no sanitizer in
# a build directory of its own and runs every test, so that faults that
# depend on the optimiser or on where the allocator puts things show up as
# well as in the sanitizer build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RELEASE_BUILD:-$root/build/release}"

"$root/scripts/install-deps.sh"
"$root/scripts/release-configure.sh" "$build"
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
