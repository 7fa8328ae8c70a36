; SPDX-License-Identifier: GPL-3.0-or-later
; blenvex in the real GIMP: every case takes a generated PNG, sets up the
; layer and the selection, runs the filter and saves the result; the harness
; then has blenvex_check compare every byte with what the plain reference
; rule makes of the input over the bounds the case states. Further cases check
; that calls the filter must refuse get a calling error and leave the image
; as it was.
;
; Inputs: a string "PATTERN-WxH-BPP" (art, noise or flat; BPP 1 grey,
; 2 grey+alpha, 3 RGB, 4 RGBA) names the file PATTERN-WxH-BPP.png, which the
; runner makes with png_tool before GIMP starts. Each is loaded once and every
; case works on its own duplicate. The drawable the filter meets thus holds
; exactly the file's bytes (the round-trip cases show that loading and saving
; keep every byte), so the file itself is the "before" of the comparison, and
; only the result is saved.

(define (input-file name) (string-append name ".png"))
(define (input-copy name) (t-png-copy (t-path (input-file name))))

; --- filter runs compared with the reference rule --------------------------
;
; (name input run-mode canvas offsets selection bounds min-changed)
;   canvas      #f, or (w h): the canvas is enlarged, the layer stays at 0,0
;   offsets     #f, or (x y): the layer is moved there (image coordinates)
;   selection   #f, (rect x y w h) or (ellipse x y w h), image coordinates,
;               no antialiasing
;   bounds      (x1 y1 x2 y2) in the layer's own coordinates, worked out by
;               hand: the selection clipped to the canvas, intersected with
;               the layer; or host, for an ellipse, whose bounding box the
;               host defines
;   min-changed the rule must change at least this many pixels, so the case
;               shows something
;   then, optionally, u16: the image is converted to 16-bit before the run
;               and back to 8-bit after it (8-bit values survive both ways)
(define smoothing-cases
  '(("rgb-whole"        "art-150x100-3" 1 #f #f #f (0 0 150 100) 100)
    ("rgba-whole"       "art-150x100-4" 1 #f #f #f (0 0 150 100) 100)
    ("grey-whole"       "art-150x100-1" 1 #f #f #f (0 0 150 100) 100)
    ("greya-whole"      "art-150x100-2" 1 #f #f #f (0 0 150 100) 100)
    ; bounds that start and end inside tiles, off the image edges
    ("rgb-rect"         "art-150x100-3" 1 #f #f (rect 37 21 84 62) (37 21 121 83) 50)
    ("rgba-rect"        "art-150x100-4" 1 #f #f (rect 37 21 84 62) (37 21 121 83) 50)
    ("grey-rect"        "art-150x100-1" 1 #f #f (rect 37 21 84 62) (37 21 121 83) 50)
    ("greya-rect"       "art-150x100-2" 1 #f #f (rect 37 21 84 62) (37 21 121 83) 50)
    ("rgb-corner-rect"  "art-150x100-3" 1 #f #f (rect 100 70 80 80) (100 70 150 100) 20)
    ; four tile columns and a one-pixel fifth, three tile rows
    ("rgba-257x131"     "art-257x131-4" 1 #f #f #f (0 0 257 131) 200)
    ; many rows: the driver's read-ahead wraps around its row slots often
    ("rgba-70x700"      "art-70x700-4"  1 #f #f #f (0 0 70 700) 200)
    ("rgb-70x700-rect"  "art-70x700-3"  1 #f #f (rect 5 333 60 300) (5 333 65 633) 100)
    ("rgb-noise"        "noise-130x70-3" 1 #f #f #f (0 0 130 70) 1000)
    ("rgba-flat"        "flat-70x70-4"  1 #f #f #f (0 0 70 70) 0)
    ; one row: its own rows above and below, so nothing may change
    ("rgb-one-row"      "art-150x100-3" 1 #f #f (rect 0 37 150 1) (0 37 150 38) 0)
    ; one column: the neighbours left and right are real pixels
    ("rgba-one-column"  "art-150x100-4" 1 #f #f (rect 90 0 1 100) (90 0 91 100) 10)
    ("rgb-one-pixel"    "art-150x100-3" 1 #f #f (rect 60 40 1 1) (60 40 61 41) 0)
    ; a layer moved off the origin: bounds in the layer's coordinates
    ("rgba-moved-layer" "art-150x100-4" 1 #f (30 -12) (rect 50 0 100 60) (20 12 120 72) 50)
    ("rgb-moved-in-larger-canvas"
                        "art-150x100-3" 1 (220 160) (40 30) (rect 10 10 110 80) (0 0 80 60) 30)
    ("greya-moved-no-selection"
                        "art-150x100-2" 1 #f (-25 40) #f (0 0 150 100) 100)
    ("rgba-selection-misses-layer"
                        "art-60x40-4"   1 (200 100) #f (rect 100 50 50 30) (0 0 0 0) 0)
    ; non-rectangular: the host blends partly selected pixels; without
    ; antialiasing there are none, so every pixel is defined
    ("rgb-ellipse"      "art-150x100-3" 1 #f #f (ellipse 20 10 110 80) host 50)
    ("rgba-ellipse"     "art-150x100-4" 1 #f #f (ellipse 20 10 110 80) host 50)
    ; tiny drawables: one pixel wide or high, nothing can change; two wide
    ; or high, it can
    ("rgb-1x1"          "art-1x1-3"     1 #f #f #f (0 0 1 1) 0)
    ("rgba-1x1"         "art-1x1-4"     1 #f #f #f (0 0 1 1) 0)
    ("grey-1x40"        "art-1x40-1"    1 #f #f #f (0 0 1 40) 0)
    ("rgba-1x40"        "art-1x40-4"    1 #f #f #f (0 0 1 40) 0)
    ("rgb-40x1"         "art-40x1-3"    1 #f #f #f (0 0 40 1) 0)
    ("greya-40x1"       "art-40x1-2"    1 #f #f #f (0 0 40 1) 0)
    ("rgb-2x40"         "art-2x40-3"    1 #f #f #f (0 0 2 40) 0)
    ("rgba-40x2"        "art-40x2-4"    1 #f #f #f (0 0 40 2) 0)
    ; the other run modes smooth at once, with no dialog
    ("rgb-interactive"  "art-150x100-3" 0 #f #f #f (0 0 150 100) 100)
    ("rgba-last-values" "art-150x100-4" 2 #f #f #f (0 0 150 100) 100)
    ; a legacy plug-in gets 8-bit rows from a 16-bit image; the host
    ; converts the result back
    ("rgba-16-bit"      "art-150x100-4" 1 #f #f (rect 37 21 84 62) (37 21 121 83) 50 u16)
    ("grey-16-bit"      "art-150x100-1" 1 #f #f #f (0 0 150 100) 100 u16)))

(define (select! image sel)
  (gimp-context-set-antialias FALSE)
  (gimp-context-set-feather FALSE)
  (let ((op CHANNEL-OP-REPLACE) (x (list-ref sel 1)) (y (list-ref sel 2))
        (w (list-ref sel 3)) (h (list-ref sel 4)))
    (if (eq? (car sel) 'rect)
        (gimp-image-select-rectangle image op x y w h)
        (gimp-image-select-ellipse image op x y w h))))

(define (bounds-empty? b) (or (= (car b) (caddr b)) (= (cadr b) (cadddr b))))

(define (run-smoothing-case c)
  (let* ((name (list-ref c 0)) (input (list-ref c 1)) (mode (list-ref c 2))
         (canvas (list-ref c 3)) (offsets (list-ref c 4)) (sel (list-ref c 5))
         (bounds (list-ref c 6)) (min-changed (list-ref c 7))
         (u16 (and (> (length c) 8) (eq? (list-ref c 8) 'u16)))
         (image (input-copy input))
         (layer (t-active-drawable image))
         (before (input-file input))
         (after (string-append name "-after.png"))
         (mask (string-append name "-mask.png")))
    (if canvas (gimp-image-resize image (car canvas) (cadr canvas) 0 0))
    (if offsets (gimp-layer-set-offsets layer (car offsets) (cadr offsets)))
    (if sel (select! image sel))
    ; The host's bounds must be the ones worked out for the case; a
    ; difference is a mistake in the case table, not in the filter.
    (let ((host (cdr (gimp-drawable-mask-bounds layer))))
      (if (eq? bounds 'host)
          (set! bounds host)
          (if (not (bounds-empty? bounds))
              (t-expect-equal bounds host "case table: selection bounds"))))
    (if (and sel (eq? (car sel) 'ellipse))
        (t-save-png image (car (gimp-image-get-selection image)) (t-path mask)))
    (if u16 (gimp-image-convert-precision image PRECISION-U16-GAMMA))
    (t-expect-equal '(#t) (t-expect-ok (lambda () (gimp-plugin-blenvex mode image layer))
                                       "gimp-plugin-blenvex")
                    "result of gimp-plugin-blenvex")
    (if u16 (gimp-image-convert-precision image PRECISION-U8-GAMMA))
    (t-save-png image layer (t-path after))
    (apply t-defer
           (append (list "blenvex" before after) bounds
                   (list "--min-changed" min-changed)
                   (if (and sel (eq? (car sel) 'ellipse)) (list "--mask" mask) '())))))

; --- the host round-trips the generated inputs exactly ---------------------
; Without this the comparisons above would rest on an untested assumption.

(define roundtrip-cases
  '(("roundtrip-grey"  "art-150x100-1")
    ("roundtrip-greya" "art-150x100-2")
    ("roundtrip-rgb"   "art-150x100-3")
    ("roundtrip-rgba"  "art-150x100-4")))

(define (run-roundtrip-case c)
  (let* ((image (t-cached-png (t-path (input-file (cadr c)))))
         (saved (string-append (car c) ".png")))
    (t-save-png image (t-active-drawable image) (t-path saved))
    (t-defer "same" (input-file (cadr c)) saved)))

; --- calls the filter must refuse -----------------------------------------
;
; (name input prepare) where (prepare image layer) returns (target watched):
; the drawable ID to pass, and the layer whose pixels must come out
; unchanged. The image must stay clean too.

(define (make-group image layer)
  (let ((group (car (gimp-layer-group-new image))))
    (gimp-image-insert-layer image group 0 0)
    (gimp-image-reorder-item image layer group 0)
    group))

(define (to-indexed image layer)
  (gimp-image-convert-indexed image 0 0 8 FALSE FALSE "")
  (let ((converted (t-active-drawable image)))
    (t-expect-equal '(1) (gimp-drawable-is-indexed converted) "fixture: indexed layer")
    (list converted converted)))

(define refusal-cases
  (list
    (list "indexed-refused" "art-24x16-3" to-indexed)
    (list "indexed-alpha-refused" "art-24x16-4" to-indexed)
    (list "locked-rgb-refused" "art-24x16-3"
          (lambda (image layer) (gimp-item-set-lock-content layer TRUE) (list layer layer)))
    (list "locked-greya-refused" "art-24x16-2"
          (lambda (image layer) (gimp-item-set-lock-content layer TRUE) (list layer layer)))
    (list "layer-group-refused" "art-24x16-4"
          (lambda (image layer) (list (make-group image layer) layer)))
    (list "drawable-minus-1-refused" "art-24x16-3" (lambda (image layer) (list -1 layer)))
    (list "drawable-0-refused" "art-24x16-4" (lambda (image layer) (list 0 layer)))))

(define (run-refusal-case c)
  (let* ((image (input-copy (cadr c)))
         (prepared ((caddr c) image (t-active-drawable image)))
         (target (car prepared))
         (watched (cadr prepared))
         (pixels (t-drawable-pixels watched)))
    (gimp-image-clean-all image)
    (t-expect-calling-error (lambda () (gimp-plugin-blenvex RUN-NONINTERACTIVE image target))
                            "gimp-plugin-blenvex")
    (t-expect (equal? pixels (t-drawable-pixels watched)) "the pixels changed")
    (t-expect-equal '(0) (gimp-image-is-dirty image) "image dirty after the refused call")))

(t-plan (+ (length smoothing-cases) (length roundtrip-cases) (length refusal-cases)))
(for-each (lambda (c) (t-case (car c) (lambda () (run-roundtrip-case c)))) roundtrip-cases)
(for-each (lambda (c) (t-case (car c) (lambda () (run-smoothing-case c)))) smoothing-cases)
(for-each (lambda (c) (t-case (car c) (lambda () (run-refusal-case c)))) refusal-cases)
(t-release-cached)
