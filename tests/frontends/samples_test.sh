#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The committed samples are what samples/make_samples.cc draws, and the
# scan samples/map-scan.jpg what samples/make_scan.cc makes of the map
# sheet: a change to a generator without new images (or the other way
# round) fails here. The scan's JPEG is the system's libjpeg's: where its
# bytes differ, its pixels may differ from the committed file's only by an
# encoder's rounding (at most 8 levels in a sample, 0.5 on average).
#   samples_test.sh MAKE_SAMPLES PNG_TOOL MAKE_SCAN TOLERANCE_CHECK
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
samples="$here/../../samples"
# shellcheck source=../lib/testlib.sh
source "$here/../lib/testlib.sh"
tl_args "MAKE_SAMPLES PNG_TOOL MAKE_SCAN TOLERANCE_CHECK" "$@"
tl_init samples-test || exit 1
work="$TL_WORK"
verdict() {
  if [ "$2" = 0 ]; then tl_pass "$1"; else tl_fail "$1"; fi
}
"$1" "$work"
verdict "make_samples runs" $?
for f in sailboat.png map-sheet.png tile.png; do
  "$2" same "$samples/$f" "$work/$f"
  verdict "samples/$f is the generator's" $?
done
cmp -s "$samples/map-sheet.txt" "$work/map-sheet.txt"
verdict "samples/map-sheet.txt is the generator's" $?
"$3" "$samples/map-sheet.png" "$work/map-scan.jpg"
verdict "make_scan runs" $?
if cmp -s "$samples/map-scan.jpg" "$work/map-scan.jpg"; then
  verdict "samples/map-scan.jpg is the generator's" 0
else
  read -r most mean < <("$4" differ "$samples/map-scan.jpg" "$work/map-scan.jpg")
  echo "samples/map-scan.jpg: other bytes; pixels differ by at most ${most:-?}, ${mean:-?} on average"
  awk -v m="${most:-999}" -v a="${mean:-999}" 'BEGIN { exit !(m <= 8 && a <= 0.5) }'
  verdict "samples/map-scan.jpg is the generator's, to the JPEG encoder's rounding" $?
fi
tl_finish
