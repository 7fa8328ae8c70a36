# SPDX-License-Identifier: GPL-3.0-or-later
# What the front-end bench scripts (direct_engine_bench.sh,
# regions_bench.sh) share: a scratch folder, the set of files both time,
# and wall-clock timing of one run.
#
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
