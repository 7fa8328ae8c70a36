# SPDX-License-Identifier: GPL-3.0-or-later
# What the front-end bench scripts (direct_engine_bench.sh,
# regions_bench.sh, tolerance_bench.sh, tile_bench.sh, startup_bench.sh,
# frontends_bench.sh) share: the build they time, a scratch folder, the set
# of files, wall-clock timing of one run, and the rounds and their medians.
#
#   bench_files_start NAME [BUILD_DIR]
#                                root (the checkout), build (BUILD_DIR made
#                                absolute; default build), png_tool (its
#                                tests/png_tool) and VEX_ENGINE_PROGRAM (its
#                                direct engine); the caller's display, GIMP
#                                and engine choice unset. NAME is the
#                                script's, for its messages.
#   bench_files_need PROGRAM...  each PROGRAM must be built, else the script
#                                says so and exits 2
#   bench_files_work NAME        $work: a new folder below $TMPDIR (or /tmp)
#                                named after NAME, removed when the script ends
#   bench_files_mixed PNG_TOOL FILES SIZE
#                                $work/art.png and $work/noise.png (png_tool's
#                                pixel art and two-colour noise, SIZExSIZE
#                                RGBA), then FILES copies of them by turns in
#                                $work/in; sets the array inputs to those copies
#   now                          the time, in seconds since the epoch
#   since START [DIGITS]         the seconds from START to now, with DIGITS
#                                (default 3) decimals
#   median NUMBER...             their median
#   bench_files_rounds REPEAT CONFIG...
#                                REPEAT rounds, each of every CONFIG in turn
#                                (so that a change in the machine's load
#                                falls on all alike): `run CONFIG` prints
#                                "SECONDS KIB"; adds SECONDS to the list
#                                secs[CONFIG] and keeps the largest KIB in
#                                kib[CONFIG], and then the median of the
#                                seconds in med[CONFIG] (associative arrays
#                                of the caller's); a failed run ends the
#                                script
#
# shellcheck shell=bash
# shellcheck disable=SC2034  # root, build, inputs and med are the caller's

bench__name=bench

bench_files_start() {
  bench__name="$1"
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  build="${2:-build}"
  [[ $build == /* ]] || build="$PWD/$build"
  png_tool="$build/tests/png_tool"
  export VEX_ENGINE_PROGRAM="$build/batch_engine/vex-engine"
  unset DISPLAY GIMP_CONSOLE VEX_ENGINE
}

bench_files_need() {
  local p
  for p in "$@"; do
    [ -x "$p" ] || { echo "$bench__name: $p is missing: build first" >&2; exit 2; }
  done
}

bench_files_work() {
  work="$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")" || exit 1
  # shellcheck disable=SC2064  # $work is fixed now
  trap "rm -rf -- '$work'" EXIT
}

bench_files_mixed() {
  local png_tool="$1" files="$2" size="$3" i
  mkdir -p "$work/in"
  "$png_tool" make art "$size" "$size" 4 "$work/art.png" || exit 1
  "$png_tool" make noise "$size" "$size" 4 "$work/noise.png" || exit 1
  for ((i = 0; i < files; i++)); do
    if ((i % 2)); then cp "$work/noise.png" "$(printf '%s/in/img%04d.png' "$work" "$i")"
    else cp "$work/art.png" "$(printf '%s/in/img%04d.png' "$work" "$i")"; fi
  done
  inputs=("$work"/in/*.png)
}

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" -v d="${2:-3}" 'BEGIN { printf "%." d "f", b - a }'; }

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# shellcheck disable=SC2004  # secs, kib and med are associative
bench_files_rounds() {
  local repeat="$1" r c out s k
  shift
  for ((r = 1; r <= repeat; r++)); do
    for c in "$@"; do
      if ! out="$(run "$c")"; then
        echo "$bench__name: $c failed" >&2
        exit 1
      fi
      read -r s k <<<"$out"
      secs[$c]+="$s "
      # The largest peak of the rounds.
      [ "${kib[$c]:-0}" -ge "$k" ] || kib[$c]="$k"
      echo "round $r: $c: $s s, peak $((k / 1024)) MiB" >&2
    done
  done
  for c in "$@"; do
    # shellcheck disable=SC2086 # the list of times is split on purpose
    med[$c]="$(median ${secs[$c]})"
  done
}
