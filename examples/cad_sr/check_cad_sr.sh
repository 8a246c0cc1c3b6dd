#!/usr/bin/env bash
# Checks the example Mammography CAD SR with tools of the field: dicom3tools'
# dciodvfy finds no error in the committed file nor in a fresh one from the
# writer, and DCMTK's dsrdump shows each of its findings.
#
#   check_cad_sr.sh MAKE_EXAMPLE_CAD_SR COMMITTED.dcm
set -euo pipefail
make_example="$1"
committed="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$make_example" "$work/fresh.dcm"
for file in "$committed" "$work/fresh.dcm"; do
  dciodvfy "$file" >"$work/verify.txt" 2>&1 || true
  if grep -q '^Error' "$work/verify.txt"; then
    echo "dciodvfy finds errors in $file:"
    cat "$work/verify.txt"
    exit 1
  fi
  grep -q 'MammographyCADSR' "$work/verify.txt" || {
    echo "dciodvfy did not check $file as a Mammography CAD SR:"
    cat "$work/verify.txt"
    exit 1
  }
done
dsrdump "$committed" >"$work/dump.txt"
findings="$(grep -c '"Single Image Finding")=' "$work/dump.txt" || true)"
if [ "$findings" != 4 ]; then
  echo "dsrdump shows $findings single-image findings, not 4:"
  cat "$work/dump.txt"
  exit 1
fi
for kind in 'Mass' 'Calcification Cluster' 'Individual Calcification'; do
  grep -q "SCT,\"$kind\")" "$work/dump.txt" || { echo "dsrdump shows no $kind"; exit 1; }
done
echo "dciodvfy: no errors; dsrdump: $findings findings"
