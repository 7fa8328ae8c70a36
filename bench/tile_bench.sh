#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# blenvex-files on one SIZExSIZE RGBA PNG of pixel art (`png_tool make art`)
# with the direct engine, -j 1: smoothed as a picture (the edge pixels
# repeated), as a tile (--tile: the edges wrapped round, the image read
# into memory whole first), and a do-nothing baseline in the same run (a
# copy of the file's bytes with cp, no decoding). Seconds and peak memory of each, the
# median of REPEAT rounds, taken in turn.
#
#   bench/tile_bench.sh [BUILD_DIR]      (default: build)
#   environment: SIZE=4096 REPEAT=5
set -uo pipefail
# shellcheck source=lib/files.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib/files.sh"
bench_files_start tile_bench "${1:-}"
size="${SIZE:-4096}" repeat="${REPEAT:-5}"
bench_files_need "$png_tool" "$build/batch_engine/blenvex-files"
bench_files_work tile-bench
"$png_tool" make art "$size" "$size" 4 "$work/in.png" || exit 1

# run NAME: one run, "SECONDS KIB" on stdout.
run() {
  rm -rf "$work/out"
  mkdir -p "$work/out"
  case "$1" in
    baseline) /usr/bin/time -f '%e %M' -o "$work/t" cp "$work/in.png" "$work/out/in.png" ;;
    repeat) /usr/bin/time -f '%e %M' -o "$work/t" "$root/bin/blenvex-files" -q -j 1 --out "$work/out" "$work/in.png" ;;
    tile) /usr/bin/time -f '%e %M' -o "$work/t" "$root/bin/blenvex-files" -q -j 1 --tile --out "$work/out" "$work/in.png" ;;
  esac || return 1
  cat "$work/t"
}

configs=(baseline repeat tile)
declare -A secs=() kib=() med=()
echo "tile_bench: ${size}x${size} RGBA art, nproc $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
bench_files_rounds "$repeat" "${configs[@]}"
printf '| %dx%d RGBA PNG, -j 1 | seconds (median; all runs) | peak memory (MiB) |\n|---|---|---|\n' "$size" "$size"
for c in "${configs[@]}"; do
  printf '| %s | %s (%s) | %s |\n' "$c" "${med[$c]}" "${secs[$c]% }" "$((kib[$c] / 1024))"
done
