#!/usr/bin/env bash
# Line coverage of the library and the viewer by the fuzz corpora: builds the
# libFuzzer targets with clang's coverage instrumentation, runs each target
# once over every input of its corpus and prints llvm-cov's per-file report
# (tests, fuzz harnesses and system headers left out).
#
#   FUZZ_CORPORA  a folder with one corpus folder per target (for example
#                 the corpora of long runs) to use besides the seeds in
#                 fuzz/corpus
#   FUZZ_TARGETS  space-separated subset of targets (default: all built)
#   COVERAGE_OUT  where the profiles and report go (default build/fuzz-coverage/report)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz-coverage"
out="${COVERAGE_OUT:-$build/report}"
cores="$(nproc)"
jobs=$((cores < 4 ? cores : 4))

source "$root/scripts/fuzz-common.sh"
install_fuzz_packages clang-14 libclang-rt-14-dev llvm-14
build_fuzz_targets "$build" "$jobs" "-O1 -gline-tables-only -fprofile-instr-generate -fcoverage-mapping" \
  -fprofile-instr-generate
mapfile -t targets < <(fuzz_target_names "$build")

rm -rf "$out"
mkdir -p "$out/profiles"
objects=()
for target in "${targets[@]}"; do
  corpora=()
  [ -d "$root/fuzz/corpus/$target" ] && corpora+=("$root/fuzz/corpus/$target")
  [ -n "${FUZZ_CORPORA:-}" ] && [ -d "$FUZZ_CORPORA/$target" ] && corpora+=("$FUZZ_CORPORA/$target")
  ((${#corpora[@]})) || continue
  echo "running $target over ${corpora[*]}"
  # Each input once; a finding stops nothing here (the smoke run reports them).
  (cd "$out" && LLVM_PROFILE_FILE="$out/profiles/$target-%p.profraw" \
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=0 \
    "$build/fuzz/$target" -runs=0 -timeout=30 -rss_limit_mb=4096 "${corpora[@]}" \
    >"$out/$target.log" 2>&1) || echo "  ($target stopped early, see $out/$target.log)"
  objects+=(-object "$build/fuzz/$target")
done

llvm-profdata-14 merge -sparse "$out"/profiles/*.profraw -o "$out/merged.profdata"
# The library is a shared object of its own.
llvm-cov-14 report "${objects[@]:1}" -object "$build/liboverlay.so" \
  -instr-profile "$out/merged.profdata" \
  -ignore-filename-regex='(/usr/|/tests/|/fuzz/|/build/)' | tee "$out/report.txt"
echo "report: $out/report.txt"
