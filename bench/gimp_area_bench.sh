#!/usr/bin/env bash
# Times metrivex's non-interactive "area" in GIMP against bench_area_baseline,
# a plug-in that reads the same rows of the drawable and of the selection
# with the tile cache sized the same way and counts nothing. One gimp-console
# process, a throw-away profile, a SIZE x SIZE RGBA image (default 4096) with
# a painted block and a rectangular selection that starts and ends inside
# tiles. The two plug-ins alternate, the order flipping from pair to pair,
# each call timed with (gettimeofday); every area returned is checked against
# the count worked out from the two rectangles. Prints every pair, the median
# of the pairwise ratios area / baseline (target <= 1.05), and, once, the
# baseline's reads with the plug-in's default tile cache, and what a call
# of each costs on an 8x8 image (starting the plug-in process, loading its
# libraries, the host's calls).
#
# usage: bench/gimp_area_bench.sh [BUILD_DIR] [PAIRS] [SIZE]
set -uo pipefail

build=${1:-build}
pairs=${2:-15}
size=${3:-4096}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd) || exit 1
if [ "$pairs" -lt 5 ]; then
  echo "at least 5 pairs" >&2
  exit 2
fi

for p in metrivex bench_area_baseline; do
  if [ ! -x "$build/plugins/$p" ]; then
    echo "missing $build/plugins/$p: build the targets metrivex and bench_area_baseline first" >&2
    exit 1
  fi
done

# shellcheck source=../tests/gimp/harness.sh
source "$here/../tests/gimp/harness.sh"
harness_init || exit 1
unset DISPLAY
harness_profile "$H_WORK/profile" "$build/plugins/metrivex" "$build/plugins/bench_area_baseline" ||
  exit 1

script=$(cat <<EOF
(begin
  (define (seconds-between t0 t1)
    (+ (- (car t1) (car t0)) (/ (- (cadr t1) (cadr t0)) 1000000.0)))
  (define (overlap a0 alen b0 blen)
    (max 0 (- (min (+ a0 alen) (+ b0 blen)) (max a0 b0))))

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
                         (else (bench-area-baseline RUN-NONINTERACTIVE img drw 0)))))
      (let ((t (seconds-between t0 (gettimeofday))))
        (if (and (equal? which "area") (not (= (car result) expected)))
            (gimp-message (string-append "WRONG area " (number->string (car result))
                                         ", expected " (number->string expected))))
        t)))

  (gimp-message "START")
  ; One untimed call of each first: the first start of a plug-in pays for
  ; loading it from disk.
  (time-call "area")
  (time-call "baseline")
  (let loop ((i 0))
    (if (< i $pairs)
        (let* ((area-first (= 0 (modulo i 2)))
               (a (time-call (if area-first "area" "baseline")))
               (b (time-call (if area-first "baseline" "area"))))
          (gimp-message (string-append "PAIR " (number->string i) " "
                                       (number->string (if area-first a b)) " "
                                       (number->string (if area-first b a))))
          (loop (+ i 1)))))
  (gimp-message (string-append "DEFAULT-CACHE " (number->string (time-call "default"))))
  ; What a call costs whatever the image: the same calls on an 8x8 image,
  ; alternating, the mean of ten of each.
  (gimp-image-delete img)
  (set! img (car (gimp-image-new 8 8 RGB)))
  (set! drw (car (gimp-layer-new img 8 8 RGBA-IMAGE "tiny" 100 LAYER-MODE-NORMAL)))
  (gimp-image-insert-layer img drw 0 0)
  (set! expected 0)
  (let loop ((i 0) (a 0) (b 0))
    (if (< i 10)
        (let* ((ta (time-call "area")) (tb (time-call "baseline")))
          (loop (+ i 1) (+ a ta) (+ b tb)))
        (gimp-message (string-append "TINY " (number->string (/ a 10)) " " (number->string (/ b 10))))))
  (gimp-message (string-append "COUNT " (number->string count)))
  (gimp-image-delete img)
  (gimp-message "END"))
EOF
)

log="$H_WORK/gimp.log"
H_TIMEOUT=1800 harness_gimp_console "$H_WORK/profile" "$log" -b "$script" -b '(gimp-quit 0)'

# gimp-console exits 0 even when a batch command fails: read what it printed.
if ! grep -q 'script-fu-Warning: END' "$log" || grep -q 'script-fu-Warning: WRONG' "$log"; then
  echo "the benchmark did not finish or counted wrong; GIMP printed:" >&2
  grep -v '^[[:space:]]*$' "$log" | tail -n 40 >&2
  exit 1
fi

echo "metrivex area vs bench_area_baseline, ${size}x${size} RGBA, rectangular selection," \
     "$(grep -o 'COUNT [0-9]*' "$log" | cut -d' ' -f2) pixels counted, $pairs pairs, nproc $(nproc)"
grep -o 'PAIR .*' "$log" | awk '
  { a = $3; base = $4; r = a / base
    printf "pair %s: area %.3f s  baseline %.3f s  ratio %.3f\n", $2, a, base, r
    n++; ratio[n] = r; at[n] = a; bt[n] = base }
  function median(v, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  END {
    printf "median: area %.3f s  baseline %.3f s\n", median(at, n), median(bt, n)
    m = median(ratio, n)   # sorts ratio
    printf "ratios: lowest %.3f  quartiles %.3f %.3f  highest %.3f\n",
           ratio[1], ratio[int((n + 3) / 4)], ratio[n + 1 - int((n + 3) / 4)], ratio[n]
    printf "median ratio %.3f (target <= 1.05)\n", m
  }'
grep -o 'DEFAULT-CACHE .*' "$log" |
  awk '{ printf "baseline with the default tile cache, once: %.3f s\n", $2 }'
grep -o 'TINY .*' "$log" |
  awk '{ printf "a call on an 8x8 image, mean of 10: area %.1f ms  baseline %.1f ms\n", $2 * 1000, $3 * 1000 }'
