#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Throughput of the batch front-ends' direct engine against the GIMP route
# and ImageMagick, in one run on the same FILES PNGs of SIZExSIZE RGBA: half
# pixel art (`png_tool make art`), half two-colour noise. Files per second:
#   blenvex-files and metrivex-area, direct engine, -j 1 and the default
#   (one worker per core);
#   the same two through GIMP (--engine gimp), -j 1;
#   ImageMagick `convert in.png out.png`, one process per file, one at a
#   time, and ImageMagick's count of one colour the same way.
# Each run is timed from start to exit; the median of REPEAT rounds is
# reported (GIMP_REPEAT rounds for the GIMP route, which takes minutes; 0
# leaves it out).
# Also the peak memory of the direct engine on one 8192x8192 RGBA PNG with
# -j 1 and the default (BIG=0 leaves it out).
#
#   bench/direct_engine_bench.sh [BUILD_DIR]      (default: build)
#   environment: FILES=200 SIZE=512 REPEAT=3 GIMP_REPEAT=1 BIG=8192
set -uo pipefail
# shellcheck source=lib/files.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib/files.sh"
bench_files_start direct_engine_bench "${1:-}"
files="${FILES:-200}" size="${SIZE:-512}" repeat="${REPEAT:-3}" grepeat="${GIMP_REPEAT:-1}"
big="${BIG:-8192}"
export GIMP_BATCH_PLUGINS="$build/plugins"
colour='#f0c83c'
bench_files_need "$png_tool" "$VEX_ENGINE_PROGRAM" "$GIMP_BATCH_PLUGINS/blenvex" "$GIMP_BATCH_PLUGINS/metrivex"
command -v convert >/dev/null || { echo "direct_engine_bench: ImageMagick's convert is missing" >&2; exit 2; }
bench_files_work direct-engine-bench
bench_files_mixed "$png_tool" "$files" "$size"
cores="$(nproc)"

# run NAME: one timed run; prints the seconds, or fails.
run() {
  local t0 f
  rm -rf "$work/out"
  mkdir -p "$work/out"
  t0="$(now)"
  case "$1" in
    blenvex-direct-1) "$root/bin/blenvex-files" -q -j 1 --out "$work/out" "${inputs[@]}" || return 1 ;;
    blenvex-direct-default) "$root/bin/blenvex-files" -q --out "$work/out" "${inputs[@]}" || return 1 ;;
    blenvex-gimp-1) "$root/bin/blenvex-files" -q --engine gimp -j 1 --out "$work/out" "${inputs[@]}" || return 1 ;;
    metrivex-direct-1 | metrivex-direct-default | metrivex-gimp-1)
      local args=(-q --dpi 300 --scale 10000 --colour "$colour")
      [[ $1 == *-1 ]] && args+=(-j 1)
      [[ $1 == *gimp* ]] && args+=(--engine gimp)
      "$root/bin/metrivex-area" "${args[@]}" "${inputs[@]}" >"$work/lines" || return 1
      [ "$(wc -l <"$work/lines")" = "$files" ] || return 1
      ;;
    imagemagick-convert)
      for f in "${inputs[@]}"; do convert "$f" "$work/out/${f##*/}" || return 1; done
      ;;
    imagemagick-count)
      for f in "${inputs[@]}"; do
        convert "$f" -alpha off -fill black +opaque "$colour" -fill white -opaque "$colour" \
          -format '%[fx:int(mean*w*h+0.5)]\n' info: >>"$work/im-counts" || return 1
      done
      ;;
  esac
  case "$1" in blenvex-*) [ "$(find "$work/out" -name '*.png' | wc -l)" = "$files" ] || return 1 ;; esac
  since "$t0" 2
}

configs=(blenvex-direct-1 blenvex-direct-default imagemagick-convert metrivex-direct-1
         metrivex-direct-default imagemagick-count blenvex-gimp-1 metrivex-gimp-1)
declare -A secs=()
echo "direct_engine_bench: $files files of ${size}x${size} RGBA (half art, half noise), nproc $cores, load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
for c in "${configs[@]}"; do
  rounds="$repeat"
  [[ $c == *gimp* ]] && rounds="$grepeat"
  for ((r = 1; r <= rounds; r++)); do
    rm -f "$work/im-counts"
    if ! s="$(run "$c")"; then
      echo "direct_engine_bench: $c failed" >&2
      exit 1
    fi
    secs[$c]+="$s "
    echo "round $r: $c: $s s" >&2
  done
done

# The counts compared: ImageMagick's and the engine's (the area of one
# pixel at 300 dpi and 1:10000 is 0.7168 m^2, so equal counts give equal
# areas).
"$root/bin/metrivex-area" -q --dpi 254 --scale 10 --colour "$colour" "$work/art.png" "$work/noise.png" |
  sed 's/.*: //; s/ .*//' >"$work/ours"
for f in "$work/art.png" "$work/noise.png"; do
  convert "$f" -alpha off -fill black +opaque "$colour" -fill white -opaque "$colour" \
    -format '%[fx:int(mean*w*h+0.5)]\n' info:
done >"$work/theirs"
echo "counts (direct engine, at 1 pixel = 1 mm^2 | ImageMagick): $(paste -d'|' "$work/ours" "$work/theirs" | tr '\n' ' ')" >&2

printf '| what | workers | seconds per run (median; all runs) | files per second |\n'
printf '|---|---|---|---|\n'
for c in "${configs[@]}"; do
  [ -n "${secs[$c]:-}" ] || continue  # GIMP_REPEAT=0 leaves the GIMP route out
  # shellcheck disable=SC2086 # the list of times is split on purpose
  m="$(median ${secs[$c]})"
  w=1
  [[ $c == *default ]] && w="default ($cores)"
  printf '| %s | %s | %s (%s) | %s |\n' "$c" "$w" "$m" "${secs[$c]% }" \
    "$(awk -v n="$files" -v s="$m" 'BEGIN { printf "%.1f", n / s }')"
done

if [ "$big" != 0 ]; then
  "$png_tool" make art "$big" "$big" 4 "$work/big.png" || exit 1
  printf '\n| %dx%d RGBA PNG, blenvex-files | seconds | peak memory (MiB) |\n|---|---|---|\n' "$big" "$big"
  for j in 1 default; do
    jobarg=()
    [ "$j" = default ] || jobarg=(-j "$j")
    rm -rf "$work/out"
    /usr/bin/time -f '%e %M' -o "$work/big.time" "$root/bin/blenvex-files" -q "${jobarg[@]}" \
      --out "$work/out" "$work/big.png" || exit 1
    read -r s kib <"$work/big.time"
    printf '| -j %s | %s | %d |\n' "$j" "$s" $((kib / 1024))
  done
fi
