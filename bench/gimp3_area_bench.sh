#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times metrivex's non-interactive "area" in GIMP 3 against the two
# procedures of bench-area-baseline (bench/area_baseline_gimp3.cc), which
# read the same strips through GeglBuffers and count nothing: "both" reads
# the drawable and the selection (each in its own format), "layer" the
# drawable alone, the least a count of the selection's bounds must read. One
# gimp-console-3.0 process, a throw-away profile, one SIZE x SIZE RGBA image
# (default 4096) per precision: 8-bit and 16-bit integer and float, all
# non-linear, all of the counted colour but for a rectangle of another one.
# Three selections, each starting and ending inside tiles, each read
# throughout (the floor is "both"):
#   rectangle    one rectangle selected in full;
#   soft-top     the same with one partly selected pixel in its first row;
#   soft-inside  the same with that pixel in the middle.
# For each: one untimed call of each, then ROUNDS rounds of the three, the
# order rotating from round to round, every call timed with (gettimeofday);
# every area returned is checked against the count worked out from the two
# rectangles (a partly selected pixel counts in full). Prints every round
# and, per precision and selection, the medians of the calls and of the
# ratios area / both and area / layer (with quartiles), and what a call of
# each costs on an 8x8 image.
#
# usage: bench/gimp3_area_bench.sh [BUILD_DIR] [ROUNDS] [SIZE]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib/bench.sh
source "$here/lib/bench.sh"
bench_rounds_args "$@"
bench_setup 3 "$build/plugins-gimp3" "metrivex_gimp3 bench_area_baseline_gimp3" metrivex bench-area-baseline

script=$(cat <<EOF
(begin
  (load "$bench_prelude")

  (define size $size)
  (define fg "rgb(50.1%,20%,30%)")
  ; The rectangle of another colour and the selection, x y w h; neither on
  ; the tile grid.
  (define hole (list (+ (quotient size 8) 5) (+ (quotient size 8) 9) (quotient size 2) (quotient size 2)))
  (define sel (list (+ (quotient size 40) 3) (+ (quotient size 20) 7)
                    (- size (quotient size 16)) (- size (quotient size 10))))
  (define count (- (* (caddr sel) (cadddr sel))
                   (* (overlap (car hole) (caddr hole) (car sel) (caddr sel))
                      (overlap (cadr hole) (cadddr hole) (cadr sel) (cadddr sel)))))
  ; dpi 300, scale 100000: 16129/225 square metres a pixel.
  (define expected (quotient (* count 16129) 225))

  ; An RGB layer filled with fg holds exactly fg in the layer's format in
  ; every precision (edit-fill composites, and in float lands a unit in the
  ; last place away); adding the alpha channel keeps it.
  (define (make-image precision)
    (let* ((img (car (gimp-image-new-with-precision size size RGB precision)))
           (drw (car (gimp-layer-new img "scan" size size RGB-IMAGE 100 LAYER-MODE-NORMAL))))
      (gimp-image-insert-layer img drw 0 0)
      (gimp-context-set-foreground fg)
      (gimp-drawable-fill drw FILL-FOREGROUND)
      (gimp-layer-add-alpha drw)
      (gimp-context-set-antialias FALSE)
      (gimp-context-set-feather FALSE)
      (apply gimp-image-select-rectangle (cons img (cons CHANNEL-OP-REPLACE hole)))
      (gimp-context-set-foreground "rgb(7%,39%,90%)")
      (gimp-drawable-edit-fill drw FILL-FOREGROUND)
      (gimp-context-set-foreground fg)
      (list img drw)))

  ; The selection rectangle and, for the soft ones, one pixel of it set to
  ; half (read back to check that it is partly selected: it counts all the
  ; same, so the expected area stays).
  (define (select! img kind)
    (apply gimp-image-select-rectangle (cons img (cons CHANNEL-OP-REPLACE sel)))
    (if (not (equal? kind "rectangle"))
        (let* ((mask (car (gimp-image-get-selection img)))
               (x (+ (car sel) (quotient (caddr sel) 2)))
               (y (if (equal? kind "soft-top") (cadr sel) (+ (cadr sel) (quotient (cadddr sel) 2)))))
          (gimp-drawable-set-pixel mask x y "rgb(50%,50%,50%)")
          (let ((v (car (car (gimp-drawable-get-pixel mask x y)))))
            (if (or (= v 0) (= v 255))
                (gimp-message (string-append "WRONG fixture: the soft pixel reads "
                                             (number->string v))))))))

  (define (time-call which img drw want)
    (let* ((t0 (gettimeofday))
           (result (cond ((equal? which "area") (area RUN-NONINTERACTIVE img (vector drw) 300 100000))
                         ((equal? which "both") (bench-area-baseline RUN-NONINTERACTIVE img (vector drw)))
                         (else (bench-area-baseline-layer RUN-NONINTERACTIVE img (vector drw))))))
      (let ((t (seconds-between t0 (gettimeofday))))
        (if (and (equal? which "area") (not (= (car result) want)))
            (gimp-message (string-append "WRONG area " (number->string (car result))
                                         ", expected " (number->string want)
                                         " on image " (number->string img))))
        (list which t))))

  ; One round, the order rotating with i; answers (area both layer).
  (define (time-round i img drw want)
    (let* ((order (list-tail (list "area" "both" "layer" "area" "both") (modulo i 3)))
           (c1 (time-call (car order) img drw want))
           (c2 (time-call (cadr order) img drw want))
           (c3 (time-call (caddr order) img drw want))
           (times (list c1 c2 c3)))
      (map (lambda (w) (cadr (assoc w times))) (list "area" "both" "layer"))))

  (gimp-message "START")
  (for-each
    (lambda (p)
      (let* ((made (make-image (cadr p))) (img (car made)) (drw (cadr made)))
        (for-each
          (lambda (kind)
            (select! img kind)
            (time-round 0 img drw expected)
            (let loop ((i 0))
              (if (< i $rounds)
                  (begin (line (string-append "ROUND " (car p) " " kind " " (number->string i))
                               (time-round i img drw expected))
                         (loop (+ i 1))))))
          (list "rectangle" "soft-top" "soft-inside"))
        (gimp-image-delete img)))
    (list (list "u8" PRECISION-U8-NON-LINEAR)
          (list "u16" PRECISION-U16-NON-LINEAR)
          (list "float" PRECISION-FLOAT-NON-LINEAR)))
  ; What a call costs whatever the image: an 8x8 image of fg, no selection,
  ; the mean of ten rounds.
  (let* ((img (car (gimp-image-new 8 8 RGB)))
         (drw (car (gimp-layer-new img "tiny" 8 8 RGBA-IMAGE 100 LAYER-MODE-NORMAL))))
    (gimp-image-insert-layer img drw 0 0)
    (gimp-drawable-fill drw FILL-FOREGROUND)
    (let loop ((i 0) (sums '(0 0 0)))
      (if (< i 10)
          (loop (+ i 1) (map + sums (time-round i img drw 4587)))
          (line "TINY" (map (lambda (v) (/ v 10)) sums))))
    (gimp-image-delete img))
  (gimp-message (string-append "COUNT " (number->string count)))
  (gimp-message "END"))
EOF
)

log="$H_WORK/gimp.log"
bench_run "$log" "$script"

echo "metrivex area (GIMP 3) vs bench-area-baseline (both: layer and selection; layer: the layer alone)," \
     "${size}x${size} RGBA, $(grep -o 'COUNT [0-9]*' "$log" | cut -d' ' -f2) pixels counted," \
     "$rounds rounds, nproc $(nproc), $("$H_GIMP_CONSOLE" --version 2>/dev/null | head -n 1)"
grep -o 'ROUND .*' "$log" | awk '
  function sort(v, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
  }
  function median(v, n,   c, i) {
    for (i = 1; i <= n; i++) c[i] = v[i]
    sort(c, n)
    return (n % 2) ? c[(n + 1) / 2] : (c[n / 2] + c[n / 2 + 1]) / 2
  }
  function spread(v, n,   c, i, q) {
    for (i = 1; i <= n; i++) c[i] = v[i]
    sort(c, n); q = int((n + 3) / 4)
    return sprintf("%.3f (%.3f-%.3f)", median(v, n), c[q], c[n + 1 - q])
  }
  function report(key) {
    if (n == 0) return
    printf "%s: median area %.3f s  both %.3f s  layer %.3f s  area / both %s  area / layer %s\n",
           key, median(at, n), median(bt, n), median(lt, n), spread(rb, n), spread(rl, n)
    n = 0
  }
  { key = $2 " " $3 }
  key != current { report(current); current = key }
  { n++; at[n] = $5; bt[n] = $6; lt[n] = $7; rb[n] = $5 / $6; rl[n] = $5 / $7
    printf "%s round %s: area %.3f s  both %.3f s  layer %.3f s\n", key, $4, $5, $6, $7 }
  END { report(current) }'
grep -o 'TINY .*' "$log" |
  awk '{ printf "a call on an 8x8 image, mean of 10: area %.1f ms  both %.1f ms  layer %.1f ms\n", $2 * 1000, $3 * 1000, $4 * 1000 }'
