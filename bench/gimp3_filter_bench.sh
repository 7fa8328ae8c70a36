#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times blenvex's GEGL operation vex:blenvex inside GIMP 3, in one batch
# GIMP (gimp-console of the GIMP 3 that bin/lib/gimp-find.sh finds: 3.0 or
# 3.2) with a throw-away profile, on SIZE x SIZE RGBA 8-bit images of pixel
# art (a checkerboard of 24-pixel squares rotated by 23 degrees, every edge
# a staircase) and two-colour noise, made by bench_blenvex3_baseline's
# plug-in-bench-blenvex-fill. Each round times, each on a fresh duplicate of
# the image and in an order that turns from round to round:
#   op      (gimp-drawable-merge-new-filter layer "vex:blenvex" ...)
#   null    the same merge of vex:bench-null-area (bench/null_area_op.c), a
#           one-pixel area filter of the bench's own that copies in the
#           input's format: GIMP's and GEGL's share of the merge
#   plugin  (plug-in-blenvex ...), the same pixels through a plug-in process
# and then, for the on-canvas preview, the image as seen with the filter
# live (appended, then the duplicate's visible layers merged: GIMP renders
# the whole layer through the filter at full size, the most a preview of it
# asks), for vex:blenvex (live-op) and the null operation (live-null).
# Prints every round, then per image the medians of the times and of the
# per-round ratios op/null, op/plugin and live-op/live-null.
#
# usage: bench/gimp3_filter_bench.sh [BUILD_DIR] [ROUNDS] [SIZE]
#   The module of vex:blenvex is the build's (or $VEX_BLENVEX_MODULE).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../bin/lib/gimp-find.sh
source "$here/../bin/lib/gimp-find.sh"

build=${1:-build}
rounds=${2:-11}
size=${3:-4096}
build=$(cd "$build" && pwd)
gf_find 3 || { echo "gimp3_filter_bench: no GIMP 3 found" >&2; exit 1; }

module=${VEX_BLENVEX_MODULE:-$build/gegl-0.4/plug-ins/vex-blenvex.so}
null=$build/bench-gegl/bench-null-area.so
for f in "$build/plugins-gimp3/blenvex" "$build/plugins-gimp3/bench_blenvex3_baseline" "$module" "$null"; do
  if [ ! -e "$f" ]; then
    echo "missing $f: build blenvex_gimp3, the operation's module, bench_blenvex3_baseline and bench_null_area_op first" >&2
    exit 1
  fi
done

home=$(mktemp -d /tmp/blenvex3-filter-bench.XXXXXX)
trap 'rm -rf "$home"' EXIT
profile="$home/.config/GIMP/$GF_SERIES"
for p in blenvex bench_blenvex3_baseline; do
  install -D -m 755 "$build/plugins-gimp3/$p" "$profile/plug-ins/$p/$p"
done
for m in "$module" "$null"; do
  install -D -m 644 "$m" "$home/.local/share/gegl-0.4/plug-ins/$(basename "$m")"
done

script=$(cat <<EOF
(begin
  (define (seconds-between t0 t1)
    (+ (- (car t1) (car t0)) (/ (- (cadr t1) (cadr t0)) 1000000.0)))

  (define (make-image size pattern)
    (let* ((img (car (gimp-image-new-with-precision size size RGB PRECISION-U8-NON-LINEAR)))
           (drw (car (gimp-layer-new img "bench" size size RGBA-IMAGE 100 LAYER-MODE-NORMAL))))
      (gimp-image-insert-layer img drw 0 0)
      (plug-in-bench-blenvex-fill #:run-mode RUN-NONINTERACTIVE #:image img
                                  #:drawables (vector drw) #:pattern pattern)
      img))

  (define (op-name which) (if (member which '("op" "live-op")) "vex:blenvex" "vex:bench-null-area"))

  ; Runs one contender on a fresh duplicate of img; answers the seconds.
  (define (time-on-duplicate which img)
    (let* ((dup (car (gimp-image-duplicate img)))
           (drw (vector-ref (car (gimp-image-get-layers dup)) 0)))
      (if (member which '("live-op" "live-null"))
          (gimp-drawable-append-new-filter drw (op-name which) "bench" LAYER-MODE-REPLACE 1.0))
      (let ((t0 (gettimeofday)))
        (cond ((equal? which "plugin")
               (plug-in-blenvex #:run-mode RUN-NONINTERACTIVE #:image dup #:drawables (vector drw)))
              ((member which '("op" "null"))
               (gimp-drawable-merge-new-filter drw (op-name which) "bench" LAYER-MODE-REPLACE 1.0))
              (else
               (let ((seen (car (gimp-image-duplicate dup))))
                 (gimp-image-merge-visible-layers seen CLIP-TO-IMAGE)
                 (gimp-image-delete seen))))
        (let ((t (seconds-between t0 (gettimeofday))))
          (gimp-image-delete dup)
          t))))

  (define orders '(("op" "null" "plugin") ("null" "plugin" "op") ("plugin" "op" "null")))

  (define (bench name img rounds)
    ; One untimed call of each first: the first start of a plug-in or a
    ; module's first use pays for loading it.
    (for-each (lambda (w) (time-on-duplicate w img)) '("op" "null" "plugin" "live-op" "live-null"))
    (let loop ((i 0))
      (if (< i rounds)
          (let* ((order (append (list-ref orders (modulo i 3))
                                (if (= 0 (modulo i 2)) '("live-op" "live-null") '("live-null" "live-op"))))
                 (times (map (lambda (w) (cons w (time-on-duplicate w img))) order))
                 (get (lambda (w) (number->string (cdr (assoc w times))))))
            (gimp-message (string-append "ROUND " name " " (number->string i)
                                         " " (get "op") " " (get "null") " " (get "plugin")
                                         " " (get "live-op") " " (get "live-null")))
            (loop (+ i 1))))))

  (gimp-message "START")
  (for-each
    (lambda (pattern)
      (let ((img (make-image $size pattern)))
        (bench (if (= pattern 0) "pixel-art" "noise") img $rounds)
        (gimp-image-delete img)))
    '(0 1))
  (gimp-message "END"))
EOF
)

log="$home/gimp.log"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  XDG_DATA_HOME="$home/.local/share" LC_ALL=C.UTF-8 \
  "$GF_CONSOLE" -i -d -f --quit --batch-interpreter plug-in-script-fu-eval \
  -b "$script" </dev/null >"$log" 2>&1 || true

# Read what GIMP printed rather than its exit status.
if ! grep -q 'script-fu-Warning: END' "$log"; then
  echo "the benchmark did not finish; GIMP printed:" >&2
  cat "$log" >&2
  exit 1
fi

echo "vex:blenvex in GIMP $GF_VERSION, ${size}x${size} RGBA 8-bit, $rounds rounds, nproc $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg)"
grep -o 'ROUND .*' "$log" | awk '
  function median(list,   n, v, i, j, t) {
    n = split(list, v, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { name = $2
    printf "%-9s round %2s: op %.3f s  null %.3f s  plugin %.3f s  live-op %.3f s  live-null %.3f s\n", name, $3, $4, $5, $6, $7, $8
    if (!(name in seen)) { seen[name] = 1; order[++names] = name }
    for (k = 4; k <= 8; k++) t[name, k] = t[name, k] " " $k
    rn[name] = rn[name] " " $4 / $5; rp[name] = rp[name] " " $4 / $6; rl[name] = rl[name] " " $7 / $8 }
  END {
    target["pixel-art"] = 1.30; target["noise"] = 1.60
    for (k = 1; k <= names; k++) {
      n = order[k]
      printf "%-9s medians: op %.3f s  null %.3f s  plugin %.3f s  live-op %.3f s  live-null %.3f s\n", n,
             median(t[n, 4]), median(t[n, 5]), median(t[n, 6]), median(t[n, 7]), median(t[n, 8])
      printf "%-9s median ratios: op/null %.3f (target <= %.2f)  op/plugin %.3f (target < 1)  live-op/live-null %.3f\n", n,
             median(rn[n]), target[n], median(rp[n]), median(rl[n])
    }
  }'
