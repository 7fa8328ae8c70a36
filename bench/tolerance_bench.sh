#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What metrivex-area's --tolerance and --min-region cost on the direct
# engine, in one run on the same file: a BIGxBIG JPEG scan with five legend
# colours (a sheet of five painted colours, black lines and paper, drawn by
# png_tool, tiled by map_fixture to BIGxBIG at 150 dpi, and made a scan by
# samples/make_scan.cc: flecks, sensors out of register, blur, noise, JPEG
# quality 85). Timed, with the engine's peak memory (GNU time, the largest
# process's resident size), each with -j 1 (one worker):
#   exact         the five colours counted exactly
#   tolerance     --tolerance 10
#   regions       --regions, exactly
#   min-regions   --min-region 20 --regions, exactly
#   tol-regions   --tolerance 10 --regions
#   tol-min       --tolerance 10 --min-region 20 --regions
#   tol-min-text  --tolerance 10 --min-region 20, the text lines
# The median of REPEAT rounds is reported, the rounds of the configurations
# taken in turn so that a change in the machine's load falls on all alike;
# the ratios are those the options cost over the same run without them.
#
#   bench/tolerance_bench.sh [BUILD_DIR]      (default: build)
#   environment: BIG=8192 REPEAT=5
set -uo pipefail
# shellcheck source=lib/files.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib/files.sh"
bench_files_start tolerance_bench "${1:-}"
big="${BIG:-8192}" repeat="${REPEAT:-5}"
map_fixture="$build/tests/map_fixture"
make_scan="$build/tests/make_scan"
fe="$root/bin/metrivex-area"
bench_files_need "$png_tool" "$map_fixture" "$make_scan" "$VEX_ENGINE_PROGRAM"
[ -x /usr/bin/time ] || { echo "tolerance_bench: GNU time (/usr/bin/time) is missing" >&2; exit 2; }
bench_files_work tolerance-bench
colours=(ff0000 0000ff 00a000 ffd700 8b4513)
"$png_tool" rects 1024 1024 '#ffffff' \
  '#ff0000@40,40,300x200' '#ff0000@600,700,120x260' '#ff0000@800,60,60x60' \
  '#0000ff@400,300,200x120' '#0000ff@100,800,30x180' '#0000ff@700,500,8x8' \
  '#00a000@60,400,250x250' '#00a000@650,100,100x300' \
  '#ffd700@380,40,180x90' '#ffd700@420,820,140x140' \
  '#8b4513@850,400,40x40' '#8b4513@900,460,40x40' '#8b4513@330,600,12x24' \
  '#000000@0,350,1024x2' '#000000@590,0,2x1024' '#000000@0,700,1024x1' \
  "$work/sheet.png" || exit 1
"$map_fixture" tile "$work/sheet.png" "$work/big.png" "$big" 150 || exit 1
"$make_scan" "$work/big.png" "$work/scan.jpg" 85 "${colours[@]}" || exit 1
rm -f "$work/big.png"

colour_args=()
for c in "${colours[@]}"; do colour_args+=(--colour "$c"); done

# run NAME: one timed run of configuration NAME; prints the seconds and
# the peak memory in KiB.
run() {
  local t0 args=(-q -j 1 --scale 10000 "${colour_args[@]}")
  case "$1" in
    exact) ;;
    tolerance) args+=(--tolerance 10) ;;
    regions) args+=(--regions) ;;
    min-regions) args+=(--min-region 20 --regions) ;;
    tol-regions) args+=(--tolerance 10 --regions) ;;
    tol-min) args+=(--tolerance 10 --min-region 20 --regions) ;;
    tol-min-text) args+=(--tolerance 10 --min-region 20) ;;
  esac
  t0="$(now)"
  /usr/bin/time -f '%M' -o "$work/time" "$fe" "${args[@]}" "$work/scan.jpg" >"$work/out" || return 1
  printf '%s %s\n' "$(since "$t0")" "$(cat "$work/time")"
}

configs=(exact tolerance regions min-regions tol-regions tol-min tol-min-text)
declare -A secs=() kib=() med=()
echo "tolerance_bench: one ${big}x${big} JPEG scan, five colours, -j 1, nproc $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
bench_files_rounds "$repeat" "${configs[@]}"
ratio() { awk -v a="${med[$1]}" -v b="${med[$2]}" 'BEGIN { printf "%.2f", a / b }'; }

printf '| run | seconds (median of %d) | peak memory (MiB) | ratio |\n|---|---|---|---|\n' "$repeat"
row() { printf '| %s | %s | %d | %s |\n' "$1" "${med[$2]}" $((kib[$2] / 1024)) "$3"; }
row "exact count" exact ""
row "--tolerance 10" tolerance "$(ratio tolerance exact) of the exact count"
row "--regions" regions ""
row "--min-region 20 --regions" min-regions "$(ratio min-regions regions) of --regions"
row "--tolerance 10 --regions" tol-regions "$(ratio tol-regions regions) of --regions"
row "--tolerance 10 --min-region 20 --regions" tol-min "$(ratio tol-min tol-regions) of --tolerance 10 --regions"
row "--tolerance 10 --min-region 20" tol-min-text "$(ratio tol-min-text tolerance) of --tolerance 10"
"$fe" -q -j 1 --scale 10000 "${colour_args[@]}" --tolerance 10 --csv "$work/scan.jpg" | tail -n +2 |
  cut -d, -f2,5 | tr '\n' ' ' | sed 's/^/pixels within 10: /' >&2
echo >&2
