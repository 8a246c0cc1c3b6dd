#!/usr/bin/env bash
# The main job: installs what is missing, builds the Release build and runs
# the default interaction script on the built-in synthetic mammogram.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="$root/build/main"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVERLAY_TESTS=OFF \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
cmake --build "$build" --target overlay-viewer -j "${JOBS:-$(nproc)}"
mkdir -p "$root/out"
cd "$root"
"$build/apps/overlay-viewer" render examples/default.script \
  --config examples/overlay-viewer.conf --out out/default.png --records out/default.records
echo "The rendered view is $root/out/default.png (records: $root/out/default.records)"
