#!/usr/bin/env bash
# Fuzz smoke run: builds the libFuzzer targets with clang (AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each one briefly on a copy of its
# seed corpus. The seeds include the inputs of past findings, so they are
# replayed first. Fails when any target reports a finding.
#
#   FUZZ_SECONDS  time per target (default: 20, less when the targets would
#                 take more than FUZZ_BUDGET seconds on this machine, never
#                 below 10)
#   FUZZ_BUDGET   wall time for all runs together (default 60)
#   FUZZ_JOBS     targets run at the same time (default: cores, at most 4)
#   FUZZ_TARGETS  space-separated subset of targets (default: all built)
#   FUZZ_WORK     a folder to run in and keep (each target's grown corpus,
#                 log and findings), e.g. for scripts/fuzz-coverage.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
cores="$(nproc)"
jobs="${FUZZ_JOBS:-$((cores < 4 ? cores : 4))}"

source "$root/scripts/fuzz-common.sh"
# clang and its sanitizer runtimes (libFuzzer is part of them).
install_fuzz_packages clang-14 libclang-rt-14-dev
build_fuzz_targets "$build" "$cores" "-O1 -gline-tables-only"
mapfile -t targets < <(fuzz_target_names "$build")
if ((${#targets[@]} == 0)); then
  echo "no fuzz targets were built" >&2
  exit 1
fi

if [ -n "${FUZZ_SECONDS:-}" ]; then
  seconds="$FUZZ_SECONDS"
else
  rounds=$(((${#targets[@]} + jobs - 1) / jobs))
  seconds=$((${FUZZ_BUDGET:-60} / rounds))
  ((seconds > 20)) && seconds=20
  ((seconds < 10)) && seconds=10
fi

if [ -n "${FUZZ_WORK:-}" ]; then
  work="$FUZZ_WORK"
  mkdir -p "$work"
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi

# Runs one target; its log and any crashing input stay in $work/<target>.
run_target() {
  local target="$1" dir="$work/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  if [ -d "$root/fuzz/corpus/$target" ]; then
    cp -r "$root/fuzz/corpus/$target/." "$dir/corpus/"
  fi
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/")
  [ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
  (cd "$dir" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/$target" "${options[@]}" "$dir/corpus" >"$dir/log" 2>&1)
}

echo "running ${#targets[@]} fuzz targets for ${seconds}s each, $jobs at a time"
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  run_target "$target" &
done
wait || true

failed=()
for target in "${targets[@]}"; do
  log="$work/$target/log"
  execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
  rate="$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
  if compgen -G "$work/$target/artifacts/*" >/dev/null || ! grep -q '^Done [0-9]* runs' "$log"; then
    failed+=("$target")
    echo "FAIL $target"
    tail -n 60 "$log"
    for artifact in "$work/$target/artifacts/"*; do
      [ -f "$artifact" ] || continue
      echo "--- $(basename "$artifact") (base64)"
      base64 "$artifact" | head -c 4000
      echo
    done
  else
    echo "ok   $target: ${execs:-?} runs, ${rate:-?}/s"
  fi
done
if ((${#failed[@]})); then
  echo "fuzz findings in: ${failed[*]}" >&2
  exit 1
fi
