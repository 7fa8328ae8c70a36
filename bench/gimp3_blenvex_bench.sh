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
set -euo pipefail

memory=0
if [ "${1:-}" = "--memory" ]; then
  memory=1
  shift
fi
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
build=$(cd "$build" && pwd)

for p in blenvex bench_blenvex3_baseline; do
  if [ ! -x "$build/plugins-gimp3/$p" ]; then
    echo "missing $build/plugins-gimp3/$p: build the targets blenvex_gimp3 and bench_blenvex3_baseline first" >&2
    exit 1
  fi
done

# shellcheck source=../bin/lib/gimp-find.sh
source "$(dirname "$0")/../bin/lib/gimp-find.sh"
gf_find 3 || { echo "no GIMP 3 found (gimp-console-3.x)" >&2; exit 1; }
home=$(mktemp -d /tmp/blenvex3-bench.XXXXXX)
trap 'rm -rf "$home"' EXIT
profile="$home/.config/GIMP/$GF_SERIES"
for p in blenvex bench_blenvex3_baseline; do
  install -D -m 755 "$build/plugins-gimp3/$p" "$profile/plug-ins/$p/$p"
done
if [ $memory -eq 1 ]; then
  # GIMP starts the wrapper, which runs the real plug-in under
  # /usr/bin/time; the protocol's pipes pass through unchanged.
  install -D -m 755 "$build/plugins-gimp3/blenvex" "$home/bin/blenvex"
  cat >"$profile/plug-ins/blenvex/blenvex" <<WRAP
#!/bin/sh
exec /usr/bin/time -a -o "$home/rss.log" -f "maxrss_kib %M" "$home/bin/blenvex" "\$@"
WRAP
  chmod 755 "$profile/plug-ins/blenvex/blenvex"
fi

script=$(cat <<EOF
(begin
  (define (seconds-between t0 t1)
    (+ (- (car t1) (car t0)) (/ (- (cadr t1) (cadr t0)) 1000000.0)))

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
            (bench (string-append (car p) (if (= pattern 0) "-pixel-art" "-noise")) img $pairs)
            (gimp-image-delete img)))
        '(0 1)))
    (list (list "u8" PRECISION-U8-NON-LINEAR)
          (list "u16" PRECISION-U16-LINEAR)
          (list "float" PRECISION-FLOAT-LINEAR))))
  (gimp-message "END"))
EOF
)

log="$home/gimp.log"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  "$GF_CONSOLE" -i -d -f --quit --batch-interpreter plug-in-script-fu-eval \
  -b "$script" </dev/null >"$log" 2>&1 || true

# Read what GIMP printed rather than its exit status.
if ! grep -q 'script-fu-Warning: END' "$log"; then
  echo "the benchmark did not finish; GIMP printed:" >&2
  cat "$log" >&2
  exit 1
fi

if [ $memory -eq 1 ]; then
  # The first lines are the host's query of the new plug-in, the last the run.
  echo "blenvex on ${width}x${height} RGBA 8-bit in GIMP 3, nproc $(nproc): peak resident memory of the plug-in process"
  tail -n 1 "$home/rss.log" | awk '{ printf "%.1f MiB (%s KiB)\n", $2 / 1024, $2 }'
  exit 0
fi

echo "blenvex vs plug-in-bench-blenvex-baseline in GIMP 3, ${size}x${size} RGBA, $pairs pairs, nproc $(nproc)"
grep -o 'PAIR .*' "$log" | awk '
  { name = $2; b = $4; base = $5; r = b / base
    printf "%-16s pair %s: blenvex %.3f s  baseline %.3f s  ratio %.3f\n", name, $3, b, base, r
    if (!(name in ratios)) order[++names] = name
    ratios[name] = ratios[name] " " r }
  END {
    target["u8-pixel-art"] = 1.10; target["u8-noise"] = 1.30
    for (k = 1; k <= names; k++) {
      n = split(ratios[order[k]], v, " ")
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      med = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      if (order[k] in target) printf "%-16s median ratio %.3f (target <= %.2f)\n", order[k], med, target[order[k]]
      else printf "%-16s median ratio %.3f\n", order[k], med
    }
  }'
