#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up of the batch commands: metrivex-area and blenvex-files, as they
# are installed (the compiled program under each name, started directly),
# over one 64x64 RGBA PNG, against libvips's own `vips copy` of the same file
# to a PNG, in the same run. Each is run RUNS times one after another, and
# the ROUNDS rounds take turns, so that a change in the machine's load
# falls on all three alike; the median round's time per run is reported,
# with each command's ratio to `vips copy`.
#
#   bench/startup_bench.sh [BUILD_DIR]      (default: build)
#   environment: RUNS=200 ROUNDS=5
set -uo pipefail
# shellcheck source=lib/files.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib/files.sh"
bench_files_start startup_bench "${1:-}"
runs="${RUNS:-200}" rounds="${ROUNDS:-5}"
area="$build/batch_engine/metrivex-area"
smooth="$build/batch_engine/blenvex-files"
bench_files_need "$png_tool" "$area" "$smooth"
command -v vips >/dev/null || { echo "startup_bench: the vips tool is missing (Debian: libvips-tools)" >&2; exit 2; }
bench_files_work startup-bench
"$png_tool" make art 64 64 4 "$work/in.png" || exit 2
mkdir -p "$work/out"

run_vips() { vips copy "$work/in.png" "$work/out/copy.png"; }
run_area() { "$area" --dpi 300 --scale 10000 --colour '#f0c83c' "$work/in.png" >/dev/null; }
run_smooth() { "$smooth" -q --out "$work/out" "$work/in.png"; }

# Each must work before it is timed.
for what in vips area smooth; do
  "run_$what" >/dev/null 2>&1 || { echo "startup_bench: $what failed on the test file" >&2; exit 1; }
done

# us_per_run WHAT: the time of RUNS runs, in microseconds per run.
us_per_run() {
  local i t0 t1
  t0="${EPOCHREALTIME//[!0-9]/}"
  for ((i = 0; i < runs; i++)); do "run_$1" 2>/dev/null; done
  t1="${EPOCHREALTIME//[!0-9]/}"
  echo $(((t1 - t0) / runs))
}

declare -A times=()
for ((r = 1; r <= rounds; r++)); do
  line="round $r (us per run):"
  for what in vips area smooth; do
    t="$(us_per_run "$what")"
    times[$what]+="$t "
    line+=" $what $t"
  done
  echo "$line" >&2
done
median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | sed -n "$(((rounds + 1) / 2))p"; }
base="$(median "${times[vips]}")"
echo "one 64x64 RGBA PNG, $runs runs a round, median of $rounds rounds (all rounds in brackets)"
echo "| command | ms per run | runs, ms | ratio to vips copy |"
echo "|---|---|---|---|"
for what in vips area smooth; do
  m="$(median "${times[$what]}")"
  case "$what" in
    vips) name='`vips copy in.png out.png`' ;;
    area) name='`metrivex-area --dpi 300 --scale 10000 --colour #f0c83c in.png`' ;;
    smooth) name='`blenvex-files -q --out out in.png`' ;;
  esac
  all="$(for t in ${times[$what]}; do awk -v t="$t" 'BEGIN { printf "%.2f ", t / 1000 }'; done)"
  awk -v n="$name" -v m="$m" -v b="$base" -v all="${all% }" \
    'BEGIN { printf "| %s | %.2f | %s | %.2f |\n", n, m / 1000, all, m / b }'
done
