#!/usr/bin/env bash
# The library as a host takes it, on the plain Release build (reused when
# the Release test run has built it):
#  1. every installed header compiles on its own, and the reference
#     documentation builds without a warning;
#  2. `cmake --install` into a temporary prefix installs the library, its
#     headers, CMake package and pkg-config file and the viewer, and nothing
#     of the tests; examples/minimal-host builds against that prefix with
#     find_package and with pkg-config, runs and prints what it drew;
#  3. CPack makes the Debian packages; they hold the expected files and
#     declare their dependencies. As root they are installed with dpkg -i,
#     the viewer and the minimal host are run from the installed system and
#     the packages purged again; otherwise (or with OVERLAY_PACKAGE_INSTALL=no)
#     they are unpacked into a temporary root and checked there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RELEASE_BUILD:-$root/build/release}"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"
"$root/scripts/release-configure.sh" "$build"
work="$(mktemp -d)"
installed_packages=()
cleanup() {
  if ((${#installed_packages[@]})); then dpkg --purge "${installed_packages[@]}" >/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "package check: $*" >&2
  exit 1
}

echo "== installed headers one by one, reference documentation"
cmake --build "$build" -j "$jobs" --target overlay overlay-viewer sample_cross_plugin \
  overlay_header_check overlay_docs

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
soversion="${version%.*}"

# Builds the minimal host against the installed tree under `prefix` with
# find_package and with pkg-config, runs both and checks what they printed.
check_minimal_host() {
  local prefix="$1" name="$2" pc_dir
  local out="$work/minimal-host-$name"
  cmake -S "$root/examples/minimal-host" -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$out/cmake" >/dev/null
  "$out/cmake/minimal-host" >"$out/find_package.txt"
  pc_dir=""
  for candidate in "$prefix"/lib/pkgconfig "$prefix"/lib/*/pkgconfig; do
    [ -f "$candidate/liboverlay.pc" ] && pc_dir="$candidate" && break
  done
  [ -n "$pc_dir" ] || fail "no liboverlay.pc under $prefix"
  # shellcheck disable=SC2046  # pkg-config's words are flags
  g++ -std=c++20 -Wall -Wextra -Werror -o "$out/pkg-config-host" \
    "$root/examples/minimal-host/main.cpp" "$root/examples/minimal-host/minimal_host.cpp" \
    $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs liboverlay) \
    -Wl,-rpath,"$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir liboverlay)"
  "$out/pkg-config-host" >"$out/pkg-config.txt"
  cmp -s "$out/find_package.txt" "$out/pkg-config.txt" ||
    fail "the two builds of the minimal host ($name) printed different things"
  for expected in "add_line 100,100 400,160" 'add_string 120,120 "15.30 mm"' \
    'add_string 122,298 "Mass"' "type = measure_distance" "type = annotation_text" \
    "restored 2 overlays: the same picture"; do
    grep -qF "$expected" "$out/find_package.txt" ||
      fail "the minimal host ($name) did not print: $expected"
  done
  # The host guide's example of a new overlay type compiles as it stands.
  awk '/^A cross that one click places/ { found = 1 } found && /^```$/ { exit }
       found && code { print } found && /^```cpp$/ { code = 1 }' "$root/docs/host-guide.md" \
    >"$out/cross_mark.cpp"
  [ -s "$out/cross_mark.cpp" ] || fail "the host guide has no overlay type example"
  # shellcheck disable=SC2046
  g++ -std=c++20 -Wall -Wextra -Werror -fsyntax-only "$out/cross_mark.cpp" \
    $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags liboverlay)
  echo "minimal host against $name: $(grep -c '^  [a-z]' "$out/find_package.txt") lines of calls" \
    "and records, the same with find_package and pkg-config; the guide's overlay type compiles"
}

# Runs the viewer of an installed tree on the default script of its examples.
check_viewer() {
  local viewer="$1" examples="$2" reported
  reported="$("$viewer" --version 2>/dev/null)"
  [[ "$reported" == "overlay-viewer $version "* ]] || fail "$viewer reports \"$reported\""
  (cd "$examples" && "$viewer" render default.script --config overlay-viewer.conf \
    --out "$work/default.png" --records "$work/default.records" >/dev/null 2>&1) ||
    fail "$viewer could not render the example script"
  [ -s "$work/default.png" ] || fail "$viewer wrote no picture"
  # The sample plug-in, from the folder its installed configuration names.
  (cd "$examples" && "$viewer" render sample-plugin.script --config sample-plugin.conf \
    --out "$work/plugin.png" >"$work/plugin.txt" 2>&1) || fail "$viewer could not run the plug-in script"
  grep -qF -- "-> overlay 0 (Cross)" "$work/plugin.txt" || fail "$viewer did not load the sample plug-in"
}

echo "== cmake --install into a temporary prefix"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
(cd "$prefix" && find . -type f -o -type l | sort) >"$work/installed.txt"
for expected in "lib/liboverlay.so.$version" "lib/liboverlay.so.$soversion" lib/liboverlay.so \
  lib/cmake/liboverlay/liboverlay-config.cmake lib/pkgconfig/liboverlay.pc \
  include/liboverlay/overlay/overlay.h include/liboverlay/host/image_view.h bin/overlay-viewer \
  lib/overlay-viewer/plugins/cross_plugin.so; do
  grep -qx "./$expected" "$work/installed.txt" || fail "not installed: $expected"
done
if grep -E '(^|/)(tests?|fuzz|bench)(/|_)|gtest|gmock|benchmark' "$work/installed.txt"; then
  fail "test, fuzz or benchmark files were installed"
fi
[[ "$(readelf -d "$prefix/lib/liboverlay.so.$version")" == *"[liboverlay.so.$soversion]"* ]] ||
  fail "the library's SONAME is not liboverlay.so.$soversion"
echo "installed $(wc -l <"$work/installed.txt") files"
check_minimal_host "$prefix" "the installed prefix"
check_viewer "$prefix/bin/overlay-viewer" "$prefix/share/overlay-viewer/examples"

echo "== Debian packages"
# (CPack's log, shown when it fails, warns that the sample plug-in, a module
# without a SONAME, is left out of the shlibs file: as it should be.)
(cd "$build" && cpack -G DEB -B "$work/debs" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  fail "CPack failed"
}
runtime="liboverlay$soversion"
debs=()
for package in "$runtime" liboverlay-dev overlay-viewer; do
  deb="$(ls "$work/debs/${package}_${version}_"*.deb)"
  debs+=("$deb")
  echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
done
# What each package holds and needs.
for i in 0 1 2; do
  dpkg-deb -c "${debs[$i]}" | awk '{print $6}' >"$work/contents-$i.txt"
  dpkg-deb -f "${debs[$i]}" Depends >"$work/depends-$i.txt"
done
holds() { grep -qx "$2" "$work/contents-$1.txt" || fail "$(basename "${debs[$1]}") lacks $2"; }
needs() { grep -qF "$2" "$work/depends-$1.txt" || fail "$(basename "${debs[$1]}") does not need $2"; }
holds 0 "./usr/lib/liboverlay.so.$version"
holds 0 "./usr/lib/liboverlay.so.$soversion"
holds 1 ./usr/lib/liboverlay.so
holds 1 ./usr/include/liboverlay/overlay/overlay_registry.h
holds 1 ./usr/lib/cmake/liboverlay/liboverlay-config.cmake
holds 1 ./usr/lib/pkgconfig/liboverlay.pc
holds 2 ./usr/bin/overlay-viewer
holds 2 ./usr/share/overlay-viewer/examples/default.script
holds 2 ./usr/lib/overlay-viewer/plugins/cross_plugin.so
needs 0 libstdc++6
needs 1 "$runtime (= $version)"
for needed in "$runtime (= $version)" libdcmtk libcairo2 fonts-dejavu-core; do needs 2 "$needed"; done
if cat "$work"/contents-*.txt | grep -E '(tests?|fuzz|bench)(/|_)|gtest'; then
  fail "a package holds test, fuzz or benchmark files"
fi

already=""
for package in "$runtime" liboverlay-dev overlay-viewer; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    already="$package"
  fi
done
if [ "$(id -u)" -eq 0 ] && [ "${OVERLAY_PACKAGE_INSTALL:-yes}" != no ] && [ -z "$already" ]; then
  echo "== dpkg -i"
  installed_packages=("$runtime" liboverlay-dev overlay-viewer)
  dpkg -i "${debs[@]}" >/dev/null
  check_minimal_host /usr "the installed packages"
  check_viewer /usr/bin/overlay-viewer /usr/share/overlay-viewer/examples
  dpkg --purge "${installed_packages[@]}" >/dev/null
  installed_packages=()
  echo "installed, used and purged again"
else
  echo "== packages unpacked into a temporary root (not installed${already:+: $already is installed already})"
  for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/root"; done
  check_minimal_host "$work/root/usr" "the unpacked packages"
  check_viewer "$work/root/usr/bin/overlay-viewer" "$work/root/usr/share/overlay-viewer/examples"
fi
echo "package check passed"
