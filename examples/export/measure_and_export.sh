#!/usr/bin/env bash
# Measures on the built-in mammogram with overlay-viewer (measurements.script)
# and exports the view as a DICOM Measurement Report (TID 1500) and a
# Grayscale Softcopy Presentation State; then imports the presentation state
# onto a fresh view and exports it again. Checks both objects with tools of
# the field: dicom3tools' dciodvfy finds no error in them, DCMTK's dsrdump
# shows every measurement with its value and unit, and the second export
# holds the same graphic objects and texts as the first.
#
#   measure_and_export.sh OVERLAY_VIEWER [OUTPUT_FOLDER]
#
# Without an output folder the files go to a temporary one, removed at the end.
set -euo pipefail
viewer="$1"
here="$(cd "$(dirname "$0")" && pwd)"
if [ $# -ge 2 ]; then
  out="$2"
  mkdir -p "$out"
else
  out="$(mktemp -d)"
  trap 'rm -rf "$out"' EXIT
fi

"$viewer" render "$here/measurements.script" -q --user "Reader^Example" \
  --out "$out/measurements.png" --records "$out/measurements.records" \
  --export-sr "$out/measurements-sr.dcm" --export-gsps "$out/annotations-gsps.dcm"
printf 'save\n' >"$out/import.script"
"$viewer" render "$out/import.script" -q --gsps "$out/annotations-gsps.dcm" \
  --out "$out/imported.png" --export-gsps "$out/annotations-again-gsps.dcm"

for file in measurements-sr.dcm annotations-gsps.dcm annotations-again-gsps.dcm; do
  dciodvfy "$out/$file" >"$out/$file.dciodvfy" 2>&1 || true
  if grep -q '^Error' "$out/$file.dciodvfy"; then
    echo "dciodvfy finds errors in $file:"
    cat "$out/$file.dciodvfy"
    exit 1
  fi
done
grep -q '^EnhancedSR' "$out/measurements-sr.dcm.dciodvfy" ||
  { echo "dciodvfy did not check the report as an Enhanced SR"; exit 1; }
grep -q '^GrayscaleSoftcopyPresentationState' "$out/annotations-gsps.dcm.dciodvfy" ||
  { echo "dciodvfy did not check the presentation state as one"; exit 1; }

dsrdump +Pl "$out/measurements-sr.dcm" >"$out/measurements-sr.txt" 2>/dev/null
check() {
  local count
  count="$(grep -c "$1" "$out/measurements-sr.txt" || true)"
  if [ "$count" != "$2" ]; then
    echo "dsrdump shows $count measurements matching $1, not $2:"
    cat "$out/measurements-sr.txt"
    exit 1
  fi
}
# Every measurement with a value and its UCUM unit.
check 'NUM:(,,"Length")="[0-9.]*" (mm,UCUM' 1
check 'NUM:(,,"Angle")="[0-9.]*" (deg,UCUM' 1
check 'NUM:(,,"Area")="[0-9.]*" (mm2,UCUM' 1
check 'NUM:(,,"Pixel value")="[0-9.]*" (\[arb'"'"'U\],UCUM' 9
check 'NUM:(,,"Pixel count")="[0-9]*" ({pixels},UCUM' 1
check 'Tracking Identifier' 4

# The same graphic objects (types, numbers of points) and texts; an arrow's
# head is drawn at the screen's size, so its points follow the zoom, which the
# displayed area gives back only to a fraction of a pixel.
objects() { dcmdump +P 0070,0023 +P 0070,0021 +P 0070,0006 "$1" | sed 's/#.*//'; }
if ! diff <(objects "$out/annotations-gsps.dcm") <(objects "$out/annotations-again-gsps.dcm"); then
  echo "the presentation state imported and exported again holds other objects"
  exit 1
fi
echo "dciodvfy: no errors in the report and either presentation state;" \
  "dsrdump: every measurement with its value and unit"
