#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times metrivex's non-interactive "area" in GIMP against bench_area_baseline,
# a plug-in that reads the same rows of the drawable and of the selection
# with the tile cache sized the same way and counts nothing. One gimp-console
# process, a throw-away profile, a SIZE x SIZE RGBA image (default 4096) with
# a painted block and a rectangular selection that starts and ends inside
# tiles. Each round calls area, the baseline and bench_area_baseline_gtk
# (the baseline linked with GTK+ 2, as metrivex is) once each, the order
# rotating from round to round, every call timed with (gettimeofday); every
# area returned is checked against the count worked out from the two
# rectangles. Prints every round, the median of the ratios area / baseline
# (target <= 1.05) and area / baseline_gtk (the count alone), once the
# baseline's reads with the plug-in's default tile cache, and what a call
# of each costs on an 8x8 image (starting the plug-in, loading its
# libraries, the host's calls).
#
# usage: bench/gimp_area_bench.sh [BUILD_DIR] [ROUNDS] [SIZE]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib/bench.sh
source "$here/lib/bench.sh"
bench_rounds_args "$@"
bench_setup 2 "$build/plugins" "metrivex bench_area_baseline bench_area_baseline_gtk" \
  metrivex bench_area_baseline bench_area_baseline_gtk

script=$(cat <<EOF
(begin
  (load "$bench_prelude")

  (define size $size)
  ; The painted block and the selection, x y w h; neither on the tile grid.
  (define block (list (+ (quotient size 8) 5) (+ (quotient size 8) 9) (quotient size 2) (quotient size 2)))
  (define sel (list (+ (quotient size 40) 3) (+ (quotient size 20) 7)
                    (- size (quotient size 16)) (- size (quotient size 10))))
  (define count (* (overlap (car block) (caddr block) (car sel) (caddr sel))
                   (overlap (cadr block) (cadddr block) (cadr sel) (cadddr sel))))
  ; dpi 300, scale 100000: 16129/225 square metres a pixel.
  (define expected (quotient (* count 16129) 225))

  (define img (car (gimp-image-new size size RGB)))
  (define drw (car (gimp-layer-new img size size RGBA-IMAGE "scan" 100 LAYER-MODE-NORMAL)))
  (gimp-image-insert-layer img drw 0 0)
  (gimp-context-set-background '(17 99 230))
  (gimp-drawable-fill drw FILL-BACKGROUND)
  (gimp-context-set-antialias FALSE)
  (gimp-context-set-feather FALSE)
  (apply gimp-image-select-rectangle (cons img (cons CHANNEL-OP-REPLACE block)))
  (gimp-context-set-foreground '(200 40 90))
  (gimp-drawable-edit-fill drw FILL-FOREGROUND)
  (apply gimp-image-select-rectangle (cons img (cons CHANNEL-OP-REPLACE sel)))

  (define (time-call which)
    (let* ((t0 (gettimeofday))
           (result (cond ((equal? which "area") (area RUN-NONINTERACTIVE img drw 300 100000))
                         ((equal? which "baseline") (bench-area-baseline RUN-NONINTERACTIVE img drw 1))
                         ((equal? which "gtk") (bench-area-baseline-gtk RUN-NONINTERACTIVE img drw 1))
                         (else (bench-area-baseline RUN-NONINTERACTIVE img drw 0)))))
      (let ((t (seconds-between t0 (gettimeofday))))
        (if (and (equal? which "area") (not (= (car result) expected)))
            (gimp-message (string-append "WRONG area " (number->string (car result))
                                         ", expected " (number->string expected))))
        t)))

  ; Times one round, the calls in the order rotated by i; answers the
  ; times in the order area, baseline, gtk.
  (define (time-round i)
    (let* ((names '("area" "baseline" "gtk"))
           (k (modulo i 3))
           (order (append (list-tail names k) (list-head names k)))
           (times (map (lambda (w) (cons w (time-call w))) order)))
      (map (lambda (w) (cdr (assoc w times))) names)))
  (define (list-head l n) (if (= n 0) '() (cons (car l) (list-head (cdr l) (- n 1)))))

  (gimp-message "START")
  ; One untimed round first: the first start of a plug-in pays for loading
  ; it from disk.
  (time-round 0)
  (let loop ((i 0))
    (if (< i $rounds)
        (begin (line (string-append "ROUND " (number->string i)) (time-round i))
               (loop (+ i 1)))))
  (gimp-message (string-append "DEFAULT-CACHE " (number->string (time-call "default"))))
  ; What a call costs whatever the image: the same calls on an 8x8 image,
  ; the mean of ten rounds.
  (gimp-image-delete img)
  (set! img (car (gimp-image-new 8 8 RGB)))
  (set! drw (car (gimp-layer-new img 8 8 RGBA-IMAGE "tiny" 100 LAYER-MODE-NORMAL)))
  (gimp-image-insert-layer img drw 0 0)
  (set! expected 0)
  (let loop ((i 0) (sums '(0 0 0)))
    (if (< i 10)
        (loop (+ i 1) (map + sums (time-round i)))
        (line "TINY" (map (lambda (v) (/ v 10)) sums))))
  (gimp-message (string-append "COUNT " (number->string count)))
  (gimp-image-delete img)
  (gimp-message "END"))
EOF
)

log="$H_WORK/gimp.log"
bench_run "$log" "$script"

echo "metrivex area vs bench_area_baseline, ${size}x${size} RGBA, rectangular selection," \
     "$(grep -o 'COUNT [0-9]*' "$log" | cut -d' ' -f2) pixels counted, $rounds rounds, nproc $(nproc)"
grep -o 'ROUND .*' "$log" | awk '
  function sort(v, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
  }
  function median(v, n) { sort(v, n); return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
  { n++; at[n] = $3; bt[n] = $4; gt[n] = $5; r[n] = $3 / $4; rg[n] = $3 / $5
    printf "round %s: area %.3f s  baseline %.3f s  baseline_gtk %.3f s  ratio %.3f\n", $2, $3, $4, $5, r[n] }
  END {
    printf "median: area %.3f s  baseline %.3f s  baseline_gtk %.3f s\n", median(at, n), median(bt, n), median(gt, n)
    mg = median(rg, n)
    m = median(r, n)   # leaves r sorted
    q = int((n + 3) / 4)
    printf "ratios area / baseline: lowest %.3f  quartiles %.3f %.3f  highest %.3f\n", r[1], r[q], r[n + 1 - q], r[n]
    printf "median ratio area / baseline_gtk %.3f (the count and the calls only area makes)\n", mg
    printf "median ratio area / baseline %.3f (target <= 1.05)\n", m
  }'
grep -o 'DEFAULT-CACHE .*' "$log" |
  awk '{ printf "baseline with the default tile cache, once: %.3f s\n", $2 }'
grep -o 'TINY .*' "$log" |
  awk '{ printf "a call on an 8x8 image, mean of 10: area %.1f ms  baseline %.1f ms  baseline_gtk %.1f ms\n", $2 * 1000, $3 * 1000, $4 * 1000 }'
