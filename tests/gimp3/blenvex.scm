; SPDX-License-Identifier: GPL-3.0-or-later
; blenvex in the real GIMP 3.0. Every smoothing case builds an image of the
; case's precision, fills a layer from a generated raw file (through the
; test-only plug-in raw_pixels), sets up offsets and selection, saves the
; layer's exact pixels in its own format, runs plug-in-blenvex and saves them
; again; the harness then has blenvex3_check compare every bit with what the
; plain reference rule makes of the "before" file over the bounds the case
; states. 8-bit cases use the rule the GIMP 2.10 tests hold the 2.10 plug-in
; to, so both plug-ins give the same bytes. Further cases check several
; drawables at once and the calls the filter must refuse.
;
; Inputs: "PATTERN-WxH-LAYOUT" (art, noise or flat; LAYOUT y, ya, rgb, rgba)
; names the raw file PATTERN-WxH-LAYOUT.raw in float, which the runner makes
; before GIMP starts; loading converts it to the layer's format.

(define (blenvex mode image drawables)
  (plug-in-blenvex #:run-mode mode #:image image #:drawables drawables))

; --- runs compared with the reference rule ------------------------------------
;
; (name precision input w h offsets selection bounds min-changed [mode])
;   input       the raw input's name; its size is w x h
;   offsets     #f, or (x y): the layer is moved there (image coordinates)
;   selection   #f, or (x y w h) in image coordinates
;   bounds      (x1 y1 x2 y2) in the layer's coordinates, worked out by hand
;   min-changed the rule must change at least this many pixels
(define smoothing-cases
  '(; 8-bit, the four layouts GIMP 2.10 has: the same bytes as there
    ("u8-grey"       PRECISION-U8-NON-LINEAR "art-150x100-y"    150 100 #f #f (0 0 150 100) 100)
    ("u8-grey-alpha" PRECISION-U8-NON-LINEAR "art-150x100-ya"   150 100 #f #f (0 0 150 100) 100)
    ("u8-rgb"        PRECISION-U8-NON-LINEAR "art-150x100-rgb"  150 100 #f #f (0 0 150 100) 100)
    ("u8-rgba"       PRECISION-U8-NON-LINEAR "art-150x100-rgba" 150 100 #f #f (0 0 150 100) 100)
    ("u8-rgb-noise"  PRECISION-U8-NON-LINEAR "noise-130x70-rgb" 130 70 #f #f (0 0 130 70) 1000)
    ("u8-rgba-linear" PRECISION-U8-LINEAR    "art-150x100-rgba" 150 100 #f #f (0 0 150 100) 100)
    ("u8-rgba-perceptual" PRECISION-U8-PERCEPTUAL "art-150x100-rgba" 150 100 #f #f (0 0 150 100) 100)
    ; deeper precisions, linear, non-linear and perceptual, every layout
    ("u16-rgba-linear"     PRECISION-U16-LINEAR     "art-150x100-rgba" 150 100 #f #f (0 0 150 100) 100)
    ("u16-rgb-nonlinear"   PRECISION-U16-NON-LINEAR "art-150x100-rgb"  150 100 #f #f (0 0 150 100) 100)
    ("u16-ya-perceptual"   PRECISION-U16-PERCEPTUAL "art-150x100-ya"   150 100 #f #f (0 0 150 100) 100)
    ("u32-rgba-nonlinear"  PRECISION-U32-NON-LINEAR "art-150x100-rgba" 150 100 #f #f (0 0 150 100) 100)
    ("u32-y-linear"        PRECISION-U32-LINEAR     "art-150x100-y"    150 100 #f #f (0 0 150 100) 100)
    ("half-rgba-linear"    PRECISION-HALF-LINEAR    "art-150x100-rgba" 150 100 #f #f (0 0 150 100) 100)
    ("half-ya-nonlinear"   PRECISION-HALF-NON-LINEAR "art-150x100-ya"  150 100 #f #f (0 0 150 100) 100)
    ("half-rgb-perceptual" PRECISION-HALF-PERCEPTUAL "art-150x100-rgb" 150 100 #f #f (0 0 150 100) 100)
    ("float-rgba-linear"   PRECISION-FLOAT-LINEAR   "art-150x100-rgba" 150 100 #f #f (0 0 150 100) 100)
    ("float-y-nonlinear"   PRECISION-FLOAT-NON-LINEAR "art-150x100-y"  150 100 #f #f (0 0 150 100) 100)
    ("float-rgb-noise"     PRECISION-FLOAT-LINEAR   "noise-130x70-rgb" 130 70 #f #f (0 0 130 70) 1000)
    ("double-rgba-nonlinear" PRECISION-DOUBLE-NON-LINEAR "art-150x100-rgba" 150 100 #f #f (0 0 150 100) 100)
    ("double-ya-linear"    PRECISION-DOUBLE-LINEAR  "art-150x100-ya"   150 100 #f #f (0 0 150 100) 100)
    ("double-rgb-perceptual" PRECISION-DOUBLE-PERCEPTUAL "art-150x100-rgb" 150 100 #f #f (0 0 150 100) 100)
    ; a selection inside a moved layer: bounds in the layer's coordinates,
    ; rows clamped to them, columns with real neighbours outside them. (With
    ; a selection GIMP merges the shadow through its own compositing, which
    ; keeps 8-bit, 16-bit and linear float pixels exact but changes 32-bit
    ; integer, double and non-linear float ones in their last bits, selected
    ; or not; those precisions are checked here without a selection.)
    ("u8-rgba-moved-selection"  PRECISION-U8-NON-LINEAR "art-150x100-rgba" 150 100 (30 -12) (50 0 100 60) (20 12 120 72) 50)
    ("u16-rgb-selection"        PRECISION-U16-LINEAR "art-150x100-rgb" 150 100 #f (37 21 84 62) (37 21 121 83) 50)
    ("float-rgba-moved-selection" PRECISION-FLOAT-LINEAR "art-150x100-rgba" 150 100 (30 -12) (50 0 100 60) (20 12 120 72) 50)
    ; taller than one strip, one strip and a row: the seams between strips
    ("u8-rgba-strips"     PRECISION-U8-NON-LINEAR "art-70x513-rgba" 70 513 #f #f (0 0 70 513) 200)
    ("double-y-strips"    PRECISION-DOUBLE-LINEAR "art-70x513-y"    70 513 #f #f (0 0 70 513) 200)
    ("u16-y-strips-selection" PRECISION-U16-NON-LINEAR "art-70x513-y" 70 513 #f (0 100 70 300) (0 100 70 400) 200)
    ("u8-flat"            PRECISION-U8-NON-LINEAR "flat-40x40-rgba" 40 40 #f #f (0 0 40 40) 0)
    ; the other run modes smooth at once, with no dialog
    ("u8-rgb-interactive" PRECISION-U8-NON-LINEAR "art-150x100-rgb" 150 100 #f #f (0 0 150 100) 100 RUN-INTERACTIVE)
    ("u16-rgba-last-values" PRECISION-U16-LINEAR "art-150x100-rgba" 150 100 #f #f (0 0 150 100) 100 RUN-WITH-LAST-VALS)))

(define (run-smoothing-case c)
  (let* ((name (list-ref c 0)) (precision (eval (list-ref c 1))) (input (list-ref c 2))
         (w (list-ref c 3)) (h (list-ref c 4)) (offsets (list-ref c 5)) (sel (list-ref c 6))
         (bounds (list-ref c 7)) (min-changed (list-ref c 8))
         (mode (if (> (length c) 9) (eval (list-ref c 9)) RUN-NONINTERACTIVE))
         (made (make-image precision input w h))
         (image (car made)) (layer (cadr made))
         (before (string-append name "-before.raw"))
         (after (string-append name "-after.raw")))
    (if offsets (gimp-layer-set-offsets layer (car offsets) (cadr offsets)))
    (if sel (apply gimp-image-select-rectangle (cons image (cons CHANNEL-OP-REPLACE sel))))
    (t-expect-equal (list bounds) (list (cdr (gimp-drawable-mask-bounds layer)))
                    "case table: selection bounds")
    (raw-save image layer before)
    (t-expect-ok (lambda () (blenvex mode image (vector layer))) "plug-in-blenvex")
    (raw-save image layer after)
    (apply t-defer (append (list "pixels" before after) bounds (list min-changed)))))

; --- several drawables at once -----------------------------------------------
; Three layers of one image, different layouts, with a selection: each is
; smoothed within its own bounds.
(define (run-several-case precision tag)
  (let* ((image (car (gimp-image-new-with-precision 150 100 RGB precision)))
         (files '()))
    (for-each
      (lambda (input)
        (let ((layer (car (gimp-layer-new image input 150 100 (layer-type (layout-of input))
                                          100 LAYER-MODE-NORMAL))))
          (gimp-image-insert-layer image layer 0 -1)
          (plug-in-test-raw-load #:run-mode RUN-NONINTERACTIVE #:image image
                                 #:drawables (vector layer) #:path (input-path input))))
      '("art-150x100-rgb" "art-150x100-rgba" "noise-150x100-rgba"))
    (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 10 20 100 50)
    (let ((layers (car (gimp-image-get-layers image))))
      (let loop ((k 0))
        (if (< k (vector-length layers))
            (begin
              (raw-save image (vector-ref layers k) (string-append tag "-" (number->string k) "-before.raw"))
              (loop (+ k 1)))))
      (t-expect-ok (lambda () (blenvex RUN-NONINTERACTIVE image layers)) "plug-in-blenvex")
      (let loop ((k 0) (args '()))
        (if (< k (vector-length layers))
            (begin
              (raw-save image (vector-ref layers k) (string-append tag "-" (number->string k) "-after.raw"))
              (loop (+ k 1)
                    (append args
                            (list (string-append tag "-" (number->string k) "-before.raw")
                                  (string-append tag "-" (number->string k) "-after.raw")
                                  10 20 110 70 50))))
            (apply t-defer (cons "pixels" args)))))))

; --- calls the filter must refuse --------------------------------------------
; (name prepare message-part): (prepare image layer) answers (drawables
; watched): what to hand over, and the layers whose pixels must come out as
; they were. The image must stay clean too.

(define (make-group image layer)
  (let ((group (car (gimp-group-layer-new image "group"))))
    (gimp-image-insert-layer image group 0 0)
    (gimp-image-reorder-item image layer group 0)
    group))

(define refusal-cases
  (list
    (list "indexed-refused"
          (lambda (image layer)
            (gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 8 FALSE FALSE "")
            (let ((converted (vector-ref (car (gimp-image-get-layers image)) 0)))
              (t-expect-equal '(1) (gimp-drawable-is-indexed converted) "fixture: indexed layer")
              (list (vector converted) (list converted))))
          "indexed")
    (list "locked-refused"
          (lambda (image layer) (gimp-item-set-lock-content layer TRUE) (list (vector layer) (list layer)))
          "locked")
    (list "group-refused"
          (lambda (image layer) (list (vector (make-group image layer)) (list layer)))
          "group")
    ; a good layer beside a locked one: neither is touched
    (list "locked-second-refused"
          (lambda (image layer)
            (let ((other (car (gimp-layer-copy layer))))
              (gimp-image-insert-layer image other 0 0)
              (gimp-item-set-lock-content other TRUE)
              (list (vector layer other) (list layer other))))
          "locked")))

(define (run-refusal-case c)
  (let* ((made (make-image PRECISION-U8-NON-LINEAR "art-24x16-rgba" 24 16))
         (image (car made))
         (prepared ((cadr c) image (cadr made)))
         (drawables (car prepared)) (watched (cadr prepared))
         (name (car c)))
    (let loop ((ws watched) (k 0))
      (if (pair? ws)
          (begin (raw-save image (car ws) (string-append name "-" (number->string k) "-before.raw"))
                 (loop (cdr ws) (+ k 1)))))
    (gimp-image-clean-all image)
    (let ((message (t-expect-error (lambda () (blenvex RUN-NONINTERACTIVE image drawables))
                                   "plug-in-blenvex")))
      (t-expect (t-contains? message (caddr c))
                (string-append "message does not say " (caddr c) ": " message)))
    (t-expect-equal '(0) (gimp-image-is-dirty image) "image dirty after the refused call")
    (let loop ((ws watched) (k 0) (args '()))
      (if (pair? ws)
          (let ((tag (string-append name "-" (number->string k))))
            (raw-save image (car ws) (string-append tag "-after.raw"))
            (loop (cdr ws) (+ k 1) (append args (list (string-append tag "-before.raw")
                                                      (string-append tag "-after.raw")))))
          (apply t-defer (cons "same" args))))))

; --- what GIMP registered ----------------------------------------------------
; Script-Fu in 3.0 has no call that reads a procedure's menu entry, so the
; harness reads what GIMP wrote into the profile's pluginrc once it quits.
(define (run-registration-case) (t-defer "registration"))

(t-plan (+ (length smoothing-cases) 3 (length refusal-cases)))
(t-case "registration" run-registration-case)
(for-each (lambda (c) (t-case (car c) (lambda () (run-smoothing-case c)))) smoothing-cases)
(t-case "several-u8" (lambda () (run-several-case PRECISION-U8-NON-LINEAR "several-u8")))
(t-case "several-float" (lambda () (run-several-case PRECISION-FLOAT-LINEAR "several-float")))
(for-each (lambda (c) (t-case (car c) (lambda () (run-refusal-case c)))) refusal-cases)
