#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What metrivex-area's tables cost on the direct engine, in one run on the
# same files:
#   - FILES PNGs of SIZExSIZE RGBA, the direct engine bench's set (half
#     `png_tool make art`, half two-colour noise): the plain count of one
#     colour, --regions of it, and the ratio; the colour #f0c83c (the art's
#     disc, as in bench/direct_engine_bench.sh) and #fafafa (half of every
#     noise pixel: thousands of regions a file, the worst case);
#   - one BIGxBIG RGB map (samples/map-sheet.png tiled, 150 dpi stored):
#     the same pair, with the engine's peak memory (GNU time, the largest
#     process's resident size) for each;
#   - two colours at once against two runs of one colour each, as text and
#     as --regions.
# Each run is timed from start to exit with -j 1 (one worker: the cost per
# file, not the spread over cores); the median of REPEAT rounds is reported,
# the rounds of the configurations taken in turn so that a change in the
# machine's load falls on all of them alike.
#
#   bench/regions_bench.sh [BUILD_DIR]      (default: build)
#   environment: FILES=200 SIZE=512 BIG=8192 REPEAT=5
set -uo pipefail
# shellcheck source=lib/files.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib/files.sh"
bench_files_start regions_bench "${1:-}"
files="${FILES:-200}" size="${SIZE:-512}" big="${BIG:-8192}" repeat="${REPEAT:-5}"
map_fixture="$build/tests/map_fixture"
fe="$root/bin/metrivex-area"
bench_files_need "$png_tool" "$map_fixture" "$VEX_ENGINE_PROGRAM"
[ -x /usr/bin/time ] || { echo "regions_bench: GNU time (/usr/bin/time) is missing" >&2; exit 2; }
bench_files_work regions-bench
bench_files_mixed "$png_tool" "$files" "$size"
"$map_fixture" tile "$root/samples/map-sheet.png" "$work/map.png" "$big" 150 || exit 1

# run NAME: one timed run of configuration NAME; prints the seconds.
run() {
  local t0 args=(-q -j 1 --scale 10000) set=("${inputs[@]}")
  case "$1" in
    small-*) args+=(--dpi 300) ;;
    map-*) set=("$work/map.png") ;;
  esac
  case "$1" in
    *-disc-count) args+=(--colour '#f0c83c') ;;
    *-disc-regions) args+=(--colour '#f0c83c' --regions) ;;
    *-noise-count) args+=(--colour '#fafafa') ;;
    *-noise-regions) args+=(--colour '#fafafa' --regions) ;;
    map-count) args+=(--colour '#ff0000') ;;
    map-regions) args+=(--colour '#ff0000' --regions) ;;
    map-two-count) args+=(--colour '#ff0000' --colour '#0000ff') ;;
    map-red-count) args+=(--colour '#ff0000') ;;
    map-blue-count) args+=(--colour '#0000ff') ;;
    map-two-regions) args+=(--colour '#ff0000' --colour '#0000ff' --regions) ;;
    map-blue-regions) args+=(--colour '#0000ff' --regions) ;;
  esac
  t0="$(now)"
  /usr/bin/time -f '%M' -o "$work/time" "$fe" "${args[@]}" "${set[@]}" >"$work/out" || return 1
  printf '%s %s\n' "$(since "$t0")" "$(cat "$work/time")"
}

configs=(small-disc-count small-disc-regions small-noise-count small-noise-regions
         map-count map-regions map-two-count map-red-count map-blue-count
         map-two-regions map-blue-regions)
declare -A secs=() kib=() med=()
echo "regions_bench: $files files of ${size}x${size} RGBA (half art, half noise) and one ${big}x${big} RGB map, -j 1, nproc $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
bench_files_rounds "$repeat" "${configs[@]}"
ratio() { awk -v a="${med[$1]}" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '| run | seconds (median of %d) | peak memory (MiB) | ratio |\n|---|---|---|---|\n' "$repeat"
row() { printf '| %s | %s | %d | %s |\n' "$1" "${med[$2]}" $((kib[$2] / 1024)) "$3"; }
row "$files small files, #f0c83c, count" small-disc-count ""
row "$files small files, #f0c83c, --regions" small-disc-regions "$(ratio small-disc-regions "${med[small-disc-count]}") of the count"
row "$files small files, #fafafa, count" small-noise-count ""
row "$files small files, #fafafa, --regions" small-noise-regions "$(ratio small-noise-regions "${med[small-noise-count]}") of the count"
row "${big}² map, #ff0000, count" map-count ""
row "${big}² map, #ff0000, --regions" map-regions "$(ratio map-regions "${med[map-count]}") of the count"
two_single="$(awk -v a="${med[map-red-count]}" -v b="${med[map-blue-count]}" 'BEGIN { print a + b }')"
row "${big}² map, #ff0000 and #0000ff at once, count" map-two-count "$(ratio map-two-count "$two_single") of two runs"
row "${big}² map, #ff0000 alone, count" map-red-count ""
row "${big}² map, #0000ff alone, count" map-blue-count ""
two_regions="$(awk -v a="${med[map-regions]}" -v b="${med[map-blue-regions]}" 'BEGIN { print a + b }')"
row "${big}² map, both at once, --regions" map-two-regions "$(ratio map-two-regions "$two_regions") of two runs"
row "${big}² map, #0000ff alone, --regions" map-blue-regions ""
lines="$("$fe" -q -j 1 --scale 10000 --colour '#ff0000' --colour '#0000ff' --regions "$work/map.png" | wc -l)"
echo "regions on the map: $((lines - 1)) rows" >&2
