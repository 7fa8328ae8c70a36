; SPDX-License-Identifier: GPL-3.0-or-later
; blenvex's GEGL operation vex:blenvex in the real GIMP 3, as a filter:
; - merged (gimp-drawable-merge-new-filter) onto layers of every layout and
;   precision, which must give the bits plug-in-blenvex gives the same layer
;   and those of the plain reference rule;
; - merged inside selections, where GIMP hands the filter only the
;   selection's bounding box: the harness holds the result to the plain rule
;   applied to the box alone (its edges repeated), taken through the
;   selection (blenvex3_check box);
; - appended as a live filter: the layer's own pixels stay, the image as
;   seen is smoothed, hiding the filter shows the original, and an XCF keeps
;   the filter (the runner's second GIMP, without the module, opens it too);
;   and with edges "wrap", merged or live, the result must be that of a
;   tile: the middle of nine copies of the layer smoothed by the plain rule
;   (blenvex3_check compare --wrap);
; - and the registration of plug-in-blenvex beside the operation.
; The exact pixels go in and out through the test-only plug-in raw_pixels;
; inputs "PATTERN-WxH-LAYOUT" are raw float files the runner makes.

; The size part "WxH" of an input name, as (w h).
(define (size-of input)
  (let* ((start (+ 1 (let loop ((i 0)) (if (char=? (string-ref input i) #\-) i (loop (+ i 1))))))
         (end (- (string-length input) (string-length (layout-of input)) 1))
         (size (substring input start end))
         (x (let loop ((i 0)) (if (char=? (string-ref size i) #\x) i (loop (+ i 1))))))
    (list (string->number (substring size 0 x))
          (string->number (substring size (+ x 1) (string-length size))))))

; make-image (blenvex-lib.scm) at the size the input's name gives.
(define (make-image-of precision input)
  (make-image precision input (car (size-of input)) (cadr (size-of input))))

; A second image with the same pixels as MADE (image layer), by duplicating
; it; answers (image layer). Two loads of one file are not the same: each
; raw_pixels call is a fresh process whose babl converts the float input to
; the layer's format by a path of its own choosing, and paths that differ
; in the last bit are all within babl's tolerance (seen with u16 non-linear
; and double layers). A duplicate copies the pixels as they are.
(define (same-image made)
  (let ((image (car (gimp-image-duplicate (car made)))))
    (list image (vector-ref (car (gimp-image-get-layers image)) 0))))

(define (merge-filter layer)
  (gimp-drawable-merge-new-filter layer "vex:blenvex" "Blenvex" LAYER-MODE-REPLACE 1.0))

(define (plug-in image layer)
  (plug-in-blenvex #:run-mode RUN-NONINTERACTIVE #:image image #:drawables (vector layer)))

; The image as it is seen, filters included: a duplicate with its visible
; layers merged into one; its pixels saved to FILE. The merged layer has
; alpha even where the layer had none; opaque, it drops it exactly.
(define (save-seen image file)
  (let* ((had-alpha (car (gimp-drawable-has-alpha (vector-ref (car (gimp-image-get-layers image)) 0))))
         (dup (car (gimp-image-duplicate image)))
         (merged (car (gimp-image-merge-visible-layers dup CLIP-TO-IMAGE))))
    (if (and (= had-alpha 0) (= (car (gimp-drawable-has-alpha merged)) 1))
        (gimp-layer-flatten merged))
    (raw-save dup merged file)
    (gimp-image-delete dup)))

; --- merged onto every layout and precision, no selection ---------------------
(define precisions
  '(("u8-nonlinear" PRECISION-U8-NON-LINEAR) ("u8-linear" PRECISION-U8-LINEAR)
    ("u16-nonlinear" PRECISION-U16-NON-LINEAR) ("u16-linear" PRECISION-U16-LINEAR)
    ("u32-nonlinear" PRECISION-U32-NON-LINEAR) ("u32-linear" PRECISION-U32-LINEAR)
    ("half-nonlinear" PRECISION-HALF-NON-LINEAR) ("half-linear" PRECISION-HALF-LINEAR)
    ("float-nonlinear" PRECISION-FLOAT-NON-LINEAR) ("float-linear" PRECISION-FLOAT-LINEAR)
    ("double-nonlinear" PRECISION-DOUBLE-NON-LINEAR) ("double-linear" PRECISION-DOUBLE-LINEAR)))

(define layout-inputs '("art-61x43-y" "art-61x43-ya" "art-61x43-rgb" "art-61x43-rgba"))

; (name precision input offsets min-changed): every precision with every
; layout, then shapes that reach GEGL's edges and tiles: one row, one
; column, noise larger than a tile (GEGL works in tiles and on several
; threads), a layer moved partly off the canvas.
(define merge-cases
  (append
    (apply append
           (map (lambda (p)
                  (map (lambda (input)
                         (list (string-append "merge-" (car p) "-" (layout-of input))
                               (cadr p) input #f 40))
                       layout-inputs))
                precisions))
    '(("merge-u8-rgba-row"          PRECISION-U8-NON-LINEAR "art-97x1-rgba"     #f 0)
      ; (one row or one column is all straight edges: nothing changes)
      ("merge-float-rgb-column"     PRECISION-FLOAT-LINEAR  "art-1x83-rgb"      #f 0)
      ("merge-u8-rgba-noise-tiles"  PRECISION-U8-NON-LINEAR "noise-300x211-rgba" #f 10000)
      ("merge-double-y-noise-tiles" PRECISION-DOUBLE-LINEAR "noise-300x211-y"   #f 10000)
      ("merge-u16-rgb-moved-off"    PRECISION-U16-LINEAR    "art-61x43-rgb"     (-25 17) 40))))

(define (run-merge-case c)
  (let* ((name (list-ref c 0)) (precision (eval (list-ref c 1))) (input (list-ref c 2))
         (offsets (list-ref c 3)) (min-changed (list-ref c 4))
         (by-plugin (make-image-of precision input)) (by-op (same-image by-plugin))
         (w (car (size-of input))) (h (cadr (size-of input)))
         (before (string-append name "-before.raw")) (plugin (string-append name "-plugin.raw"))
         (before-op (string-append name "-before-op.raw")) (op (string-append name "-op.raw")))
    (if offsets
        (for-each (lambda (made) (gimp-layer-set-offsets (cadr made) (car offsets) (cadr offsets)))
                  (list by-plugin by-op)))
    (raw-save (car by-plugin) (cadr by-plugin) before)
    (raw-save (car by-op) (cadr by-op) before-op)
    (t-expect-ok (lambda () (plug-in (car by-plugin) (cadr by-plugin))) "plug-in-blenvex")
    (t-expect-ok (lambda () (merge-filter (cadr by-op))) "merging vex:blenvex")
    (t-expect-equal '(#()) (gimp-drawable-get-filters (cadr by-op)) "filters left after the merge")
    (raw-save (car by-plugin) (cadr by-plugin) plugin)
    (raw-save (car by-op) (cadr by-op) op)
    (t-defer "merged" before before-op plugin op w h min-changed)))

; --- merged inside a selection -----------------------------------------------
; (name precision input offsets selection min-changed box-differs)
;   selection  (rect x y w h) or (ellipse x y w h), image coordinates, hard
;              edged (the blend through a soft edge is GIMP's compositing)
;   box-differs  at least this many selected pixels must differ between the
;              box's repeated edges and the layer's real neighbours (noise
;              shows it on every edge; blocks of art only where one meets it)
(define selection-cases
  '(("sel-u8-rgba-rect"        PRECISION-U8-NON-LINEAR "noise-61x43-rgba" #f (rect 11 7 30 20) 100 10)
    ("sel-u8-y-rect-left-edge" PRECISION-U8-NON-LINEAR "noise-61x43-y"    #f (rect 0 5 17 30) 100 5)
    ("sel-u16-rgb-moved"       PRECISION-U16-LINEAR    "art-61x43-rgb"  (13 -6) (rect 20 0 35 25) 20 3)
    ("sel-float-rgba-ellipse"  PRECISION-FLOAT-LINEAR  "noise-300x211-rgba" #f (ellipse 40 20 200 150) 5000 5)
    ("sel-u8-ya-past-layer"    PRECISION-U8-NON-LINEAR "art-61x43-ya"   (20 10) (rect 50 30 60 40) 10 1)
    ("sel-u8-rgb-noise-tiles"  PRECISION-U8-NON-LINEAR "noise-300x211-rgb" #f (rect 70 33 150 140) 5000 50)
    ; With edges "wrap" the filter still sees only the box, whose own edges
    ; then wrap onto each other (the layer's, past the box, never count).
    ("sel-wrap-u8-rgba-rect"   PRECISION-U8-NON-LINEAR "noise-61x43-rgba" #f (rect 11 7 30 20) 100 10 wrap)
    ("sel-wrap-u16-y-left-edge" PRECISION-U16-LINEAR   "noise-61x43-y"    #f (rect 0 5 17 30) 100 5 wrap)))

(define (select image sel)
  (let ((args (cons image (cons CHANNEL-OP-REPLACE (cdr sel)))))
    (if (eq? (car sel) 'rect)
        (apply gimp-image-select-rectangle args)
        (begin (gimp-context-set-antialias FALSE)
               (apply gimp-image-select-ellipse args)
               (gimp-context-set-antialias TRUE)))))

(define (run-selection-case c)
  (let* ((name (list-ref c 0)) (precision (eval (list-ref c 1))) (input (list-ref c 2))
         (offsets (list-ref c 3)) (sel (list-ref c 4))
         (min-changed (list-ref c 5)) (box-differs (list-ref c 6))
         (wrap (> (length c) 7))
         (made (make-image-of precision input)) (image (car made)) (layer (cadr made))
         (before (string-append name "-before.raw")) (after (string-append name "-after.raw"))
         (mask (string-append name "-mask.raw")))
    (if offsets (gimp-layer-set-offsets layer (car offsets) (cadr offsets)))
    (select image sel)
    (let ((bounds (gimp-drawable-mask-bounds layer))
          (at (gimp-drawable-get-offsets layer)))
      (t-expect-equal 1 (car bounds) "fixture: the selection meets the layer")
      (raw-save image layer before)
      (raw-save image (car (gimp-image-get-selection image)) mask)
      (if wrap
          (t-expect-ok (lambda ()
                         (gimp-drawable-merge-new-filter layer "vex:blenvex" "Blenvex" LAYER-MODE-REPLACE 1.0
                                                         "edges" "wrap"))
                       "merging vex:blenvex with edges wrap")
          (t-expect-ok (lambda () (merge-filter layer)) "merging vex:blenvex"))
      (raw-save image layer after)
      (t-defer (if wrap "box_wrapped" "box") before after mask (car at) (cadr at)
               (list-ref bounds 1) (list-ref bounds 2) (list-ref bounds 3) (list-ref bounds 4)
               min-changed box-differs))))

; --- merged with edges "wrap" ------------------------------------------------
; (name precision input min-changed): the layer is a tile; an enum property
; takes its value's nick. The art's blocks meet the edges, so the wrap
; changes pixels there.
(define wrap-cases
  '(("wrap-u8-nonlinear-rgba"  PRECISION-U8-NON-LINEAR   "art-61x43-rgba" 40)
    ("wrap-u8-linear-y"        PRECISION-U8-LINEAR       "art-61x43-y"    40)
    ("wrap-u16-nonlinear-ya"   PRECISION-U16-NON-LINEAR  "art-61x43-ya"   40)
    ("wrap-u32-linear-rgb"     PRECISION-U32-LINEAR      "art-61x43-rgb"  40)
    ("wrap-half-nonlinear-rgba" PRECISION-HALF-NON-LINEAR "art-61x43-rgba" 40)
    ("wrap-float-linear-y"     PRECISION-FLOAT-LINEAR    "art-61x43-y"    40)
    ("wrap-double-nonlinear-rgb" PRECISION-DOUBLE-NON-LINEAR "art-61x43-rgb" 40)
    ; larger than GEGL's tiles, worked on several threads
    ("wrap-u8-rgb-noise-tiles" PRECISION-U8-NON-LINEAR   "noise-300x211-rgb" 10000)
    ; tiny tiles, whose every pixel meets an edge
    ("wrap-u8-rgba-tiny"       PRECISION-U8-NON-LINEAR   "noise-5x3-rgba" 1)))

(define (run-wrap-case c)
  (let* ((name (list-ref c 0)) (precision (eval (list-ref c 1))) (input (list-ref c 2))
         (min-changed (list-ref c 3))
         (made (make-image-of precision input)) (image (car made)) (layer (cadr made))
         (w (car (size-of input))) (h (cadr (size-of input)))
         (before (string-append name "-before.raw")) (after (string-append name "-after.raw")))
    (raw-save image layer before)
    (t-expect-ok (lambda ()
                   (gimp-drawable-merge-new-filter layer "vex:blenvex" "Blenvex" LAYER-MODE-REPLACE 1.0
                                                   "edges" "wrap"))
                 "merging vex:blenvex with edges wrap")
    (raw-save image layer after)
    (t-defer "tiled" before after w h min-changed)))

; --- appended as a live filter -----------------------------------------------
; (name precision input). Writes NAME.xcf, which the runner's second GIMP,
; without the module, opens again (blenvex-filter-missing.scm).
(define live-cases
  '(("live-u8-rgb"      PRECISION-U8-NON-LINEAR "art-61x43-rgb")
    ("live-float-y"     PRECISION-FLOAT-LINEAR  "art-61x43-y")
    ("live-u16-rgba"    PRECISION-U16-NON-LINEAR "art-61x43-rgba")))

(define (filter-names layer)
  (map (lambda (f) (car (gimp-drawable-filter-get-operation-name f)))
       (vector->list (car (gimp-drawable-get-filters layer)))))

; A live filter with edges "wrap": the image as seen is the tile's result
; (8-bit RGB, which the projection passes exactly), the layer keeps its own.
(define (run-live-wrap-case)
  (let* ((input "art-61x43-rgb") (made (make-image-of PRECISION-U8-NON-LINEAR input))
         (image (car made)) (layer (cadr made)))
    (raw-save image layer "live-wrap-before.raw")
    (let ((f (gimp-drawable-append-new-filter layer "vex:blenvex" "Blenvex" LAYER-MODE-REPLACE 1.0
                                              "edges" "wrap")))
      (t-expect (and (integer? f) (> f 0)) (string-append "append-new-filter gave " (t-show f)))
      (raw-save image layer "live-wrap-own.raw")
      (save-seen image "live-wrap-seen.raw"))
    (t-defer "live_tiled" "live-wrap-before.raw" "live-wrap-own.raw" "live-wrap-seen.raw" 61 43)))

(define (run-live-case c)
  (let* ((name (list-ref c 0)) (precision (eval (list-ref c 1))) (input (list-ref c 2))
         (made (make-image-of precision input)) (image (car made)) (layer (cadr made))
         (reference (same-image made))
         (file (lambda (what) (string-append name "-" what ".raw")))
         (xcf (t-path (string-append name ".xcf"))))
    ; The image as seen passes through GIMP's projection, which can move
    ; the last bits of some precisions (grey float goes through RGB): the
    ; live filter's view is held to the same view of the plug-in's result,
    ; and the hidden filter's to that of the untouched image.
    (raw-save image layer (file "before"))
    (save-seen image (file "before-seen"))
    (plug-in (car reference) (cadr reference))
    (save-seen (car reference) (file "plugin-seen"))
    (let ((f (gimp-drawable-append-new-filter layer "vex:blenvex" "Blenvex" LAYER-MODE-REPLACE 1.0)))
      (t-expect (and (integer? f) (> f 0)) (string-append "append-new-filter gave " (t-show f)))
      (t-expect-equal '("vex:blenvex") (filter-names layer) "the layer's filters")
      (raw-save image layer (file "own"))
      (save-seen image (file "seen"))
      (gimp-drawable-filter-set-visible f FALSE)
      (save-seen image (file "hidden"))
      (gimp-drawable-filter-set-visible f TRUE)
      (gimp-file-save RUN-NONINTERACTIVE image xcf))
    (let* ((again (car (gimp-file-load RUN-NONINTERACTIVE xcf)))
           (again-layer (vector-ref (car (gimp-image-get-layers again)) 0)))
      (t-expect-equal '("vex:blenvex") (filter-names again-layer) "the filters of the XCF opened again")
      (raw-save again again-layer (file "xcf-own"))
      (save-seen again (file "xcf-seen")))
    (t-defer "same" (file "before") (file "own") (file "plugin-seen") (file "seen")
             (file "before-seen") (file "hidden")
             (file "before") (file "xcf-own") (file "plugin-seen") (file "xcf-seen"))))

; --- what GIMP registered ----------------------------------------------------
; With the operation installed, plug-in-blenvex has no menu entry of its
; own: the harness reads pluginrc once GIMP quits.
(t-plan (+ 2 (length merge-cases) (length selection-cases) (length wrap-cases) (length live-cases)))
(t-case "registration-beside-operation" (lambda () (t-defer "registration_menuless")))
(for-each (lambda (c) (t-case (car c) (lambda () (run-merge-case c)))) merge-cases)
(for-each (lambda (c) (t-case (car c) (lambda () (run-selection-case c)))) selection-cases)
(for-each (lambda (c) (t-case (car c) (lambda () (run-wrap-case c)))) wrap-cases)
(t-case "live-wrap-u8-rgb" run-live-wrap-case)
(for-each (lambda (c) (t-case (car c) (lambda () (run-live-case c)))) live-cases)
