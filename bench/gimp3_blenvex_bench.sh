#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times blenvex in GIMP 3 against bench_blenvex3_baseline's
# plug-in-bench-blenvex-baseline, which does the same host work (undo group,
# progress, strips read through GeglBuffer and written unchanged to the
# shadow, merge with undo, update) without smoothing. One gimp-console-3.x
# process (the GIMP 3 that bin/lib/gimp-find.sh finds), a throw-away profile, SIZE x SIZE RGBA images of pixel art (a
# checkerboard of 24-pixel squares rotated by 23 degrees, every edge a
# staircase) and two-colour noise, at 8-bit, 16-bit and float precision.
# Each call runs on a fresh duplicate of the image and is timed with
# (gettimeofday); the two plug-ins alternate, the order flipping from pair to
# pair. Prints every pair and the median of the pairwise ratios
# blenvex / baseline for each image.
#
# With --memory, it instead runs blenvex once on a WIDTH x HEIGHT RGBA 8-bit
# image of pixel art with the plug-in started under /usr/bin/time, and
# prints the plug-in process's peak resident memory.
#
# usage: bench/gimp3_blenvex_bench.sh [BUILD_DIR] [PAIRS] [SIZE]
#        bench/gimp3_blenvex_bench.sh --memory [BUILD_DIR] [WIDTH] [HEIGHT]
set -uo pipefail

memory=0
[ "${1:-}" = "--memory" ] && { memory=1; shift; }
build=${1:-build}
if [ $memory -eq 1 ]; then
  pairs=0 size=0
  width=${2:-4096}
  height=${3:-16384}
else
  pairs=${2:-11}
  size=${3:-4096}
  width=0 height=0
fi
build=$(cd "$build" && pwd) || exit 1

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib/bench.sh
source "$here/lib/bench.sh"
bench_setup 3 "$build/plugins-gimp3" "blenvex_gimp3 and bench_blenvex3_baseline" \
  blenvex bench_blenvex3_baseline
[ $memory -eq 1 ] && bench_memory_wrapper blenvex

script=$(cat <<EOF
(begin
  (load "$bench_prelude")

  (define (make-image size precision pattern)
    (let* ((img (car (gimp-image-new-with-precision size size RGB precision)))
           (drw (car (gimp-layer-new img "bench" size size RGBA-IMAGE 100 LAYER-MODE-NORMAL))))
      (gimp-image-insert-layer img drw 0 0)
      (plug-in-bench-blenvex-fill #:run-mode RUN-NONINTERACTIVE #:image img
                                  #:drawables (vector drw) #:pattern pattern)
      img))

  ; Runs the named plug-in on a fresh duplicate of img; answers the seconds.
  (define (time-on-duplicate which img)
    (let* ((dup (car (gimp-image-duplicate img)))
           (drw (vector-ref (car (gimp-image-get-layers dup)) 0))
           (t0 (gettimeofday)))
      (if (equal? which "blenvex")
          (plug-in-blenvex #:run-mode RUN-NONINTERACTIVE #:image dup #:drawables (vector drw))
          (plug-in-bench-blenvex-baseline #:run-mode RUN-NONINTERACTIVE #:image dup
                                          #:drawables (vector drw)))
      (let ((t (seconds-between t0 (gettimeofday))))
        (gimp-image-delete dup)
        t)))

  (define (memory-run w h)
    (let* ((img (car (gimp-image-new-with-precision w h RGB PRECISION-U8-NON-LINEAR)))
           (drw (car (gimp-layer-new img "bench" w h RGBA-IMAGE 100 LAYER-MODE-NORMAL))))
      (gimp-image-insert-layer img drw 0 0)
      (plug-in-bench-blenvex-fill #:run-mode RUN-NONINTERACTIVE #:image img
                                  #:drawables (vector drw) #:pattern 0)
      (plug-in-blenvex #:run-mode RUN-NONINTERACTIVE #:image img #:drawables (vector drw))
      (gimp-image-delete img)))

  (gimp-message "START")
  (if (= $memory 1) (memory-run $width $height) (for-each
    (lambda (p)
      (for-each
        (lambda (pattern)
          (let ((img (make-image $size (cadr p) pattern)))
            (time-pairs (string-append (car p) (if (= pattern 0) "-pixel-art" "-noise")) $pairs
                        (lambda () (time-on-duplicate "blenvex" img))
                        (lambda () (time-on-duplicate "baseline" img)))
            (gimp-image-delete img)))
        '(0 1)))
    (list (list "u8" PRECISION-U8-NON-LINEAR)
          (list "u16" PRECISION-U16-LINEAR)
          (list "float" PRECISION-FLOAT-LINEAR))))
  (gimp-message "END"))
EOF
)

bench_run_pairs "$script" "blenvex on ${width}x${height} RGBA 8-bit in GIMP 3" \
  "blenvex vs plug-in-bench-blenvex-baseline in GIMP 3, ${size}x${size} RGBA, $pairs pairs, nproc $(nproc)" \
  blenvex baseline u8-pixel-art=1.10 u8-noise=1.30
