# Shared by the fuzz scripts (sourced): the clang toolchain, the build of the
# libFuzzer targets and the list of targets to run.

# Installs the project's packages and what is missing of the given ones.
install_fuzz_packages() {
  "$root/scripts/install-deps.sh"
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    local SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# build_fuzz_targets DIR JOBS FLAGS [LINK_FLAGS]: the targets built with clang.
build_fuzz_targets() {
  local dir="$1" jobs="$2" flags="$3" link="${4:-}"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" \
    -DOVERLAY_FUZZ=ON -DOVERLAY_TESTS=OFF >/dev/null
  cmake --build "$dir" --target fuzz_targets -j "$jobs"
}

# fuzz_target_names DIR: FUZZ_TARGETS, or every target built in DIR.
fuzz_target_names() {
  if [ -n "${FUZZ_TARGETS:-}" ]; then
    printf '%s\n' $FUZZ_TARGETS
    return
  fi
  local exe
  for exe in "$1"/fuzz/fuzz_*; do
    [ -x "$exe" ] && [ -f "$exe" ] && basename "$exe"
  done
  return 0
}
