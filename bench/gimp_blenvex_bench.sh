#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times blenvex in GIMP against bench_blenvex_baseline, a plug-in that does
# the same host work (tile cache, reading every row, writing it to the
# shadow, progress, merge with undo, update) without smoothing. One
# gimp-console process, a throw-away profile, two RGBA images: pixel art (a
# checkerboard of 24-pixel squares rotated by 23 degrees without
# interpolation, so every edge is a staircase) and two-colour noise (every
# pixel black or white). Each call runs on a fresh duplicate of the image and
# is timed with (gettimeofday); the two plug-ins alternate, the order flipping
# from pair to pair. Prints every pair and the median of the pairwise ratios
# blenvex / baseline for each image.
#
# With --memory, it instead runs blenvex once on a SIZE x SIZE RGBA image
# (default 16384) with the plug-in started under /usr/bin/time, and prints
# the plug-in process's peak resident memory.
#
# usage: bench/gimp_blenvex_bench.sh [BUILD_DIR] [PAIRS] [SIZE]
#        bench/gimp_blenvex_bench.sh --memory [BUILD_DIR] [SIZE]
set -uo pipefail

memory=0
[ "${1:-}" = "--memory" ] && { memory=1; shift; }
build=${1:-build}
if [ $memory -eq 1 ]; then
  pairs=0
  size=${2:-16384}
else
  pairs=${2:-15}
  size=${3:-4096}
fi
build=$(cd "$build" && pwd) || exit 1

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib/bench.sh
source "$here/lib/bench.sh"
bench_setup 2 "$build/plugins" "blenvex bench_blenvex_baseline" blenvex bench_blenvex_baseline
[ $memory -eq 1 ] && bench_memory_wrapper blenvex

script=$(cat <<EOF
(begin
  (load "$bench_prelude")

  (define (make-pixel-art size)
    (let* ((img (car (gimp-image-new size size RGB)))
           (drw (car (gimp-layer-new img size size RGBA-IMAGE "art" 100 LAYER-MODE-NORMAL))))
      (gimp-image-insert-layer img drw 0 0)
      (plug-in-checkerboard RUN-NONINTERACTIVE img drw 0 24)
      (gimp-context-set-interpolation INTERPOLATION-NONE)
      (gimp-context-set-transform-resize TRANSFORM-RESIZE-CLIP)
      (gimp-item-transform-rotate drw (* 23 (/ 3.14159265358979 180)) TRUE 0 0)
      img))

  (define (make-noise size)
    (let* ((img (car (gimp-image-new size size RGB)))
           (drw (car (gimp-layer-new img size size RGBA-IMAGE "noise" 100 LAYER-MODE-NORMAL))))
      (gimp-image-insert-layer img drw 0 0)
      (gimp-drawable-fill drw FILL-WHITE)
      (plug-in-randomize-hurl RUN-NONINTERACTIVE img drw 100 1 FALSE 12345)
      ; Hurl gives each channel a random value; thresholding on red turns
      ; every pixel black or white, about half of each.
      (gimp-drawable-threshold drw HISTOGRAM-RED 0.5 1.0)
      img))

  ; Runs the named plug-in on a fresh duplicate of img; answers the seconds.
  (define (time-on-duplicate which img)
    (let* ((dup (car (gimp-image-duplicate img)))
           (drw (car (gimp-image-get-active-drawable dup)))
           (t0 (gettimeofday)))
      (if (equal? which "blenvex")
          (gimp-plugin-blenvex RUN-NONINTERACTIVE dup drw)
          (bench-blenvex-baseline RUN-NONINTERACTIVE dup drw))
      (let ((t (seconds-between t0 (gettimeofday))))
        (gimp-image-delete dup)
        t)))

  (define (bench name img)
    (time-pairs name $pairs (lambda () (time-on-duplicate "blenvex" img))
                (lambda () (time-on-duplicate "baseline" img)))
    (gimp-image-delete img))

  (define (memory-run size)
    (let* ((img (car (gimp-image-new size size RGB)))
           (drw (car (gimp-layer-new img size size RGBA-IMAGE "art" 100 LAYER-MODE-NORMAL))))
      (gimp-image-insert-layer img drw 0 0)
      (plug-in-checkerboard RUN-NONINTERACTIVE img drw 0 24)
      (gimp-plugin-blenvex RUN-NONINTERACTIVE img drw)
      (gimp-image-delete img)))

  (gimp-message "START")
  (if (= $memory 1)
      (memory-run $size)
      (begin
        (bench "pixel-art" (make-pixel-art $size))
        (bench "noise" (make-noise $size))))
  (gimp-message "END"))
EOF
)

bench_run_pairs "$script" "blenvex on ${size}x${size} RGBA" \
  "blenvex vs bench_blenvex_baseline, ${size}x${size} RGBA, $pairs pairs, nproc $(nproc)" \
  blenvex baseline pixel-art=1.10 noise=1.50
