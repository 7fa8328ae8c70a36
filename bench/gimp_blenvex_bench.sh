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
set -euo pipefail

memory=0
if [ "${1:-}" = "--memory" ]; then
  memory=1
  shift
fi
build=${1:-build}
if [ $memory -eq 1 ]; then
  pairs=0
  size=${2:-16384}
else
  pairs=${2:-15}
  size=${3:-4096}
fi
build=$(cd "$build" && pwd)

for p in blenvex bench_blenvex_baseline; do
  if [ ! -x "$build/plugins/$p" ]; then
    echo "missing $build/plugins/$p: build the targets blenvex and bench_blenvex_baseline first" >&2
    exit 1
  fi
done

# shellcheck source=../bin/lib/gimp-find.sh
source "$(dirname "$0")/../bin/lib/gimp-find.sh"
gf_find 2 || { echo "no GIMP 2.10 found (gimp-console)" >&2; exit 1; }
profile=$(mktemp -d /tmp/blenvex-bench.XXXXXX)
trap 'rm -rf "$profile"' EXIT
for d in brushes dynamics fonts gradients mypaint-brushes palettes patterns tool-presets; do
  mkdir -p "$profile/$d"
done
for p in blenvex bench_blenvex_baseline; do
  install -D -m 755 "$build/plugins/$p" "$profile/plug-ins/$p/$p"
done
if [ $memory -eq 1 ]; then
  # The host starts the wrapper, which runs the real plug-in under
  # /usr/bin/time; the protocol's pipes pass through unchanged.
  install -D -m 755 "$build/plugins/blenvex" "$profile/bin/blenvex"
  cat >"$profile/plug-ins/blenvex/blenvex" <<WRAP
#!/bin/sh
exec /usr/bin/time -a -o "$profile/rss.log" -f "maxrss_kib %M" "$profile/bin/blenvex" "\$@"
WRAP
  chmod 755 "$profile/plug-ins/blenvex/blenvex"
fi

script=$(cat <<EOF
(begin
  (define (seconds-between t0 t1)
    (+ (- (car t1) (car t0)) (/ (- (cadr t1) (cadr t0)) 1000000.0)))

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

  (define (bench name img pairs)
    ; One untimed call of each first: the first start of a plug-in pays for
    ; loading it from disk.
    (time-on-duplicate "blenvex" img)
    (time-on-duplicate "baseline" img)
    (let loop ((i 0))
      (if (< i pairs)
          (let* ((first-blenvex (= 0 (modulo i 2)))
                 (a (time-on-duplicate (if first-blenvex "blenvex" "baseline") img))
                 (b (time-on-duplicate (if first-blenvex "baseline" "blenvex") img))
                 (blenvex (if first-blenvex a b))
                 (baseline (if first-blenvex b a)))
            (gimp-message (string-append "PAIR " name " " (number->string i) " "
                                         (number->string blenvex) " "
                                         (number->string baseline)))
            (loop (+ i 1))))))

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
        (let ((art (make-pixel-art $size)))
          (bench "pixel-art" art $pairs)
          (gimp-image-delete art))
        (let ((noise (make-noise $size)))
          (bench "noise" noise $pairs)
          (gimp-image-delete noise))))
  (gimp-message "END"))
EOF
)

log="$profile/gimp.log"
GIMP2_DIRECTORY="$profile" "$GF_CONSOLE" -i -d -f -b "$script" -b '(gimp-quit 0)' >"$log" 2>&1 || true

# gimp-console exits 0 even when a batch command fails: read what it printed.
if ! grep -q 'script-fu-Warning: END' "$log"; then
  echo "the benchmark did not finish; GIMP printed:" >&2
  cat "$log" >&2
  exit 1
fi

if [ $memory -eq 1 ]; then
  # The first line is the host's query of the new plug-in, the last the run.
  echo "blenvex on ${size}x${size} RGBA, nproc $(nproc): peak resident memory of the plug-in process"
  tail -n 1 "$profile/rss.log" | awk '{ printf "%.1f MiB (%s KiB)\n", $2 / 1024, $2 }'
  exit 0
fi

echo "blenvex vs bench_blenvex_baseline, ${size}x${size} RGBA, $pairs pairs, nproc $(nproc)"
grep -o 'PAIR .*' "$log" | awk '
  { name = $2; b = $4; base = $5; r = b / base
    printf "%-9s pair %s: blenvex %.3f s  baseline %.3f s  ratio %.3f\n", name, $3, b, base, r
    ratios[name] = ratios[name] " " r }
  END {
    split("pixel-art noise", names, " ")
    target["pixel-art"] = 1.10; target["noise"] = 1.50
    for (k = 1; k <= 2; k++) {
      n = split(ratios[names[k]], v, " ")
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      med = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      printf "%-9s median ratio %.3f (target <= %.2f)\n", names[k], med, target[names[k]]
    }
  }'
