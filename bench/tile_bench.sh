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
root="$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd)"
build="${1:-build}"
[[ $build == /* ]] || build="$PWD/$build"
size="${SIZE:-4096}" repeat="${REPEAT:-5}"
png_tool="$build/tests/png_tool"
export VEX_ENGINE_PROGRAM="$build/batch_engine/vex-engine"
unset DISPLAY GIMP_CONSOLE VEX_ENGINE
for p in "$png_tool" "$build/batch_engine/blenvex-files"; do
  [ -x "$p" ] || { echo "tile_bench: $p is missing: build first" >&2; exit 2; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/tile-bench.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT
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

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

configs=(baseline repeat tile)
declare -A secs=() mem=()
echo "tile_bench: ${size}x${size} RGBA art, nproc $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
for ((r = 1; r <= repeat; r++)); do
  for c in "${configs[@]}"; do
    line="$(run "$c")" || { echo "tile_bench: $c failed" >&2; exit 1; }
    read -r s kib <<<"$line"
    secs[$c]+="$s "
    mem[$c]="$((kib / 1024))"
    echo "round $r: $c: $s s, $((kib / 1024)) MiB" >&2
  done
done
printf '| %dx%d RGBA PNG, -j 1 | seconds (median; all runs) | peak memory (MiB) |\n|---|---|---|\n' "$size" "$size"
for c in "${configs[@]}"; do
  # shellcheck disable=SC2086 # the list of times is split on purpose
  printf '| %s | %s (%s) | %s |\n' "$c" "$(median ${secs[$c]})" "${secs[$c]% }" "${mem[$c]}"
done
