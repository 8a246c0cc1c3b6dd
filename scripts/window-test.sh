#!/usr/bin/env bash
# The window of `overlay-viewer view` under a virtual X server (Xvfb), driven
# by synthetic mouse and key events (xdotool), with the program of the
# Release build (RELEASE_BUILD, default build/release; built if missing):
#   - without a display, `view` fails with a clear message and `render` works;
#   - on the built-in image a distance and a region are drawn, the region is
#     undone, the records saved and the window quit; the script the window
#     recorded, replayed by `render` without a display, gives the same picture
#     (byte for byte: the same pixels) as the window's own last frame read
#     back from it, and the same records;
#   - quitting with unsaved changes saves them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RELEASE_BUILD:-$root/build/release}"
viewer="$build/apps/overlay-viewer"
"$root/scripts/install-deps.sh"
if [ ! -x "$viewer" ] || [ ! -f "$build/apps/overlay-viewer-window.so" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "$(nproc)" --target overlay-viewer
fi

work="$(mktemp -d)"
xvfb_pid=""
viewer_pid=""
cleanup() {
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  # WINDOW_TEST_KEEP=FOLDER keeps the pictures, records, scripts and logs.
  [ -n "${WINDOW_TEST_KEEP:-}" ] && mkdir -p "$WINDOW_TEST_KEEP" && cp -r "$work"/. "$WINDOW_TEST_KEEP"
  rm -rf "$work"
}
trap cleanup EXIT
passed=0
failed=0
check() {  # NAME COMMAND...
  local name="$1"
  shift
  if "$@"; then
    echo "window test: $name: ok"
    passed=$((passed + 1))
  else
    echo "window test: $name: FAILED"
    failed=$((failed + 1))
  fi
}
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@"; }

# Without a display.
no_display_fails() {
  local status=0
  no_display "$viewer" view >"$work/nodisplay.out" 2>"$work/nodisplay.err" || status=$?
  [ "$status" -ne 0 ] && grep -q "cannot open a window: no display" "$work/nodisplay.err"
}
check "view without a display fails with a clear message" no_display_fails
printf 'tool annotation_point\nclick 50 50\n' >"$work/point.script"
check "render needs no display" no_display "$viewer" render "$work/point.script" -q \
  --out "$work/point.png"
links_no_sdl() { ! ldd "$viewer" | grep -q libSDL2; }
check "the program links no SDL (only the window module does)" links_no_sdl

# A display of its own: the first free number from 90 on.
number=90
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
export DISPLAY=":$number"
# A loaded machine may take its time between the two clicks of a double click.
export SDL_MOUSE_DOUBLE_CLICK_TIME=1500
Xvfb "$DISPLAY" -screen 0 1024x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# Starts the window (arguments: a name for its log, the view's options),
# waits for it to map.
start_window() {
  local log="$work/$1.log"
  shift
  "$viewer" view -v "$@" >"$log" 2>&1 &
  viewer_pid=$!
  window="$(timeout 30 xdotool search --sync --name '^overlay-viewer$' | head -1)"
  [ -n "$window" ]
}
# Waits for the window's program to end; its status.
window_status() {
  local status=0
  for _ in $(seq 300); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$viewer_pid" || status=$?
  viewer_pid=""
  return "$status"
}
at() { xdotool mousemove --window "$window" "$1" "$2"; }
click() { at "$1" "$2" && xdotool click 1 && sleep 0.05; }
keys() { xdotool key --window "$window" --delay 60 "$@" && sleep 0.1; }
# The window goes while the key is still down: the key's release finds none.
quit() { xdotool key --window "$window" ctrl+q 2>/dev/null || true; }

session() {
  start_window session --records "$work/records.txt" --record-script "$work/window.script" \
    --screenshot "$work/window.png" || return 1
  keys d
  click 100 500
  at 160 560
  click 200 600
  keys r
  click 300 300
  click 420 300
  click 420 420
  at 300 420 && xdotool click --repeat 2 --delay 80 1 && sleep 0.2
  keys ctrl+z ctrl+s
  quit
  window_status
}
check "a window session ends well" session
grep -E "^frames:" "$work/session.log" || true
kept_distance_only() {
  grep -q measure_distance "$work/records.txt" && ! grep -q measure_stat_area "$work/records.txt"
}
check "the region was made and undone" grep -q "undo -> undone on image 0 (1 to undo, 1 to redo)" \
  "$work/session.log"
check "the records hold the distance, the region undone" kept_distance_only
check "the recorded script replays without a display" no_display "$viewer" render \
  "$work/window.script" -q --size 640x800 --out "$work/replay.png" --records "$work/replay.txt"
check "the replay's picture is the window's" cmp "$work/window.png" "$work/replay.png"
check "the replay's records are the window's" cmp "$work/records.txt" "$work/replay.txt"

unsaved_quit() {
  start_window unsaved --records "$work/unsaved.txt" || return 1
  keys l
  click 100 100
  click 300 200
  quit
  window_status && grep -q annotation_line "$work/unsaved.txt"
}
check "quitting with unsaved changes saves them" unsaved_quit

echo "window test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
