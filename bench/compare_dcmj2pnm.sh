#!/usr/bin/env bash
# Whole commands against DCMTK in the same run: `overlay-viewer render` of an
# empty script (load the image, show it, write the PNG) against `dcmj2pnm`
# rendering the same file to a PNG of the same size with the same window
# (the range of the values), on a 4096 x 5120 mammogram (16-bit, 12 bits
# stored) at 640 x 800 and at full size. The two commands run in turn, A B A
# B ..., and each ratio is taken pair by pair; the medians are printed.
#
#   bench/compare_dcmj2pnm.sh [OVERLAY_VIEWER] [RUNS]
#
# OVERLAY_VIEWER defaults to build/bench/apps/overlay-viewer (a Release build:
# cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVERLAY_BENCH=ON).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
viewer="${1:-$root/build/bench/apps/overlay-viewer}"
runs="${2:-9}"
command -v dcmj2pnm >/dev/null || { echo "dcmj2pnm is not installed (apt-get install dcmtk)" >&2; exit 1; }
[ -x "$viewer" ] || { echo "$viewer is not built" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/mammogram.dcm" <<'EOF'
import sys
import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid
rows, columns = 5120, 4096
y, x = np.mgrid[0:rows, 0:columns]
pixels = ((x // 2 + y // 3 + (x * y) % 97) & 4095).astype(np.uint16)
meta = FileMetaDataset()
meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.1.2"
meta.MediaStorageSOPInstanceUID = generate_uid()
meta.TransferSyntaxUID = ExplicitVRLittleEndian
ds = Dataset()
ds.file_meta = meta
ds.SOPClassUID = meta.MediaStorageSOPClassUID
ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
ds.Modality = "MG"
ds.Rows, ds.Columns = rows, columns
ds.SamplesPerPixel = 1
ds.PhotometricInterpretation = "MONOCHROME2"
ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 12, 11, 0
ds.ImagerPixelSpacing = [0.07, 0.07]
ds.PixelData = pixels.tobytes()
ds.save_as(sys.argv[1], write_like_original=False)
EOF
printf '# nothing but loading and showing\n' >"$work/empty.script"

now() { date +%s%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# compare NAME 'A' 'B': runs A and B in turn, prints their median seconds and
# the median of the pairwise ratios A / B.
compare() {
  local name="$1" a="$2" b="$3" ta tb
  : >"$work/a" && : >"$work/b" && : >"$work/r"
  sh -c "$a" >/dev/null 2>&1 && sh -c "$b" >/dev/null 2>&1  # warm-up
  for ((i = 0; i < runs; i++)); do
    ta=$(now); sh -c "$a" >/dev/null 2>&1; ta=$(($(now) - ta))
    tb=$(now); sh -c "$b" >/dev/null 2>&1; tb=$(($(now) - tb))
    echo "$ta" >>"$work/a"; echo "$tb" >>"$work/b"
    awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.4f\n", a / b }' >>"$work/r"
  done
  printf '%-24s overlay-viewer %7.3f s   dcmj2pnm %7.3f s   ratio %.3f\n' "$name" \
    "$(median <"$work/a" | awk '{ print $1 / 1e9 }')" \
    "$(median <"$work/b" | awk '{ print $1 / 1e9 }')" "$(median <"$work/r")"
}

image="$work/mammogram.dcm"
compare "640 x 800" \
  "'$viewer' render '$work/empty.script' --image '$image' --size 640x800 --out '$work/a.png' -q" \
  "dcmj2pnm +on +Wm +Sxv 640 '$image' '$work/b.png'"
compare "4096 x 5120 (full)" \
  "'$viewer' render '$work/empty.script' --image '$image' --size 4096x5120 --out '$work/a.png' -q" \
  "dcmj2pnm +on +Wm '$image' '$work/b.png'"
