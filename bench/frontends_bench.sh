#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Throughput of the batch front-ends: FILES generated SIZExSIZE RGBA pixel-art
# PNGs through bin/blenvex-files and bin/metrivex-area on the GIMP route
# (VEX_ENGINE=gimp unless set), once with -j 1 and
# once with the default number of workers (one per core), REPEAT rounds;
# reports files per second, the median of the rounds, each run timed from
# start to exit (GIMP's start-up and the profiles included).
#
#   bench/frontends_bench.sh [BUILD_DIR]       (default: build)
#   environment: FILES=200 SIZE=512 REPEAT=3
#
# Uses BUILD_DIR/plugins and the test tool BUILD_DIR/tests/png_tool, which
# `cmake --build BUILD_DIR` makes.
set -uo pipefail
# shellcheck source=lib/files.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib/files.sh"
# The route is the GIMP one this bench is about, unless the caller's
# $VEX_ENGINE names another (bench_files_start drops it, so it is kept
# here); the direct route has bench/direct_engine_bench.sh.
engine="${VEX_ENGINE:-gimp}"
bench_files_start frontends_bench "${1:-}"
export VEX_ENGINE="$engine"
files="${FILES:-200}" size="${SIZE:-512}" repeat="${REPEAT:-3}"
export GIMP_BATCH_PLUGINS="$build/plugins"
bench_files_need "$png_tool" "$GIMP_BATCH_PLUGINS/blenvex" "$GIMP_BATCH_PLUGINS/metrivex"
bench_files_work frontends-bench
mkdir -p "$work/in"
# Every file the same picture: a run's time does not depend on which files
# a worker happens to get.
"$png_tool" make art "$size" "$size" 4 "$work/in/img0000.png" || exit 1
for ((i = 1; i < files; i++)); do
  cp "$work/in/img0000.png" "$(printf '%s/in/img%04d.png' "$work" "$i")"
done
inputs=("$work"/in/*.png)
cores="$(nproc)"

# run NAME JOBS: one timed run; prints the seconds, or fails.
run() {
  local name="$1" jobs="$2" t0 t1 jobarg=()
  [ "$jobs" = default ] || jobarg=(-j "$jobs")
  rm -rf "$work/out"
  t0="$(date +%s.%N)"
  case "$name" in
    blenvex-files)
      "$root/bin/blenvex-files" -q "${jobarg[@]}" --out "$work/out" "${inputs[@]}" \
        >/dev/null 2>"$work/err" || return 1
      [ "$(find "$work/out" -name '*.png' | wc -l)" = "$files" ] || return 1
      ;;
    metrivex-area)
      "$root/bin/metrivex-area" -q "${jobarg[@]}" --dpi 300 --scale 10000 --colour '#f0c83c' \
        "${inputs[@]}" >"$work/lines" 2>"$work/err" || return 1
      [ "$(wc -l <"$work/lines")" = "$files" ] || return 1
      ;;
  esac
  t1="$(date +%s.%N)"
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }'
}

declare -A secs=()
configs=("blenvex-files 1" "blenvex-files default" "metrivex-area 1" "metrivex-area default")
echo "frontends_bench: $files files of ${size}x${size} RGBA, $repeat rounds, nproc $cores" >&2
for ((r = 1; r <= repeat; r++)); do
  for c in "${configs[@]}"; do
    read -r name jobs <<<"$c"
    if ! s="$(run "$name" "$jobs")"; then
      echo "frontends_bench: $name -j $jobs failed:" >&2
      tail -n 5 "$work/err" >&2
      exit 1
    fi
    secs[$c]+="$s "
    echo "round $r: $name -j $jobs: $s s" >&2
  done
done

# Where a file's time goes inside one worker: the same steps as the
# front-ends' Script-Fu, each timed with gettimeofday in one GIMP process,
# over the first SPLIT files (the first of them also pays for GIMP's
# first use of each plug-in; the median hides that).
split="${SPLIT:-9}"
# shellcheck source=../bin/lib/gimp-find.sh
source "$root/bin/lib/gimp-find.sh"
gf_batch_gimp || { echo "frontends_bench: $REPLY" >&2; exit 2; }
# A Script-Fu string literal for $1, in REPLY.
gb_scheme_string() {
  local s="${1//\\/\\\\}"
  REPLY="\"${s//\"/\\\"}\""
}
# A profile that holds the two plug-ins (GIMP 2.10 makes the rest).
for p in blenvex metrivex; do
  mkdir -p "$work/profile/plug-ins/$p" && cp -p "$GIMP_BATCH_PLUGINS/$p" "$work/profile/plug-ins/$p/" || exit 1
done
{
  cat <<'EOF'
(define (ms) (let ((t (gettimeofday))) (+ (* 1000.0 (car t)) (/ (cadr t) 1000.0))))
(define (timed name thunk)
  (let* ((t0 (ms)) (r (thunk)))
    (gimp-message (string-append "@@split " name " " (number->string (- (ms) t0))))
    r))
(define (one in out)
  (let* ((image (timed "load" (lambda () (car (gimp-file-load RUN-NONINTERACTIVE in in)))))
         (layer (car (gimp-image-get-active-layer image))))
    (timed "blenvex" (lambda () (gimp-plugin-blenvex RUN-NONINTERACTIVE image layer)))
    (timed "save" (lambda () (gimp-file-save RUN-NONINTERACTIVE image layer out out)))
    (gimp-context-set-foreground '(240 200 60))
    (timed "area" (lambda () (area RUN-NONINTERACTIVE image layer 300 10000)))
    (gimp-image-delete image)))
EOF
  for ((i = 0; i < split && i < files; i++)); do
    gb_scheme_string "${inputs[i]}"
    printf '(one %s ' "$REPLY"
    gb_scheme_string "$work/split-$i.png"
    printf '%s)\n' "$REPLY"
  done
} >"$work/split.scm"
gb_scheme_string "$work/split.scm"
GIMP2_DIRECTORY="$work/profile" TMPDIR="$work" "$GF_CONSOLE" -i -d -f -b "(load $REPLY)" \
  -b '(gimp-quit 0)' </dev/null >"$work/split.log" 2>&1
split_median() {
  # shellcheck disable=SC2046 # one word per timing
  median $(sed -n "s/.*@@split $1 //p" "$work/split.log")
}

printf '| front-end | workers | seconds per run (median; all runs) | files per second |\n'
printf '|---|---|---|---|\n'
for c in "${configs[@]}"; do
  read -r name jobs <<<"$c"
  # shellcheck disable=SC2086 # the list of times is split on purpose
  m="$(median ${secs[$c]})"
  w="$jobs"
  [ "$jobs" = default ] && w="default ($cores)"
  printf '| %s | %s | %s (%s) | %s |\n' "$name" "$w" "$m" "${secs[$c]% }" \
    "$(awk -v n="$files" -v s="$m" 'BEGIN { printf "%.2f", n / s }')"
done

printf '\nInside one worker, median milliseconds per %dx%d file over %d files: ' "$size" "$size" "$split"
printf 'gimp-file-load %.0f, blenvex %.0f, gimp-file-save %.0f, area %.0f.\n' \
  "$(split_median load)" "$(split_median blenvex)" "$(split_median save)" "$(split_median area)"
