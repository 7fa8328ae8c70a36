; SPDX-License-Identifier: GPL-3.0-or-later
; metrivex's batch cases as both hosts run them (tests/gimp/metrivex.scm for
; GIMP 2.10, tests/gimp3/metrivex.scm for GIMP 3): the figure and count
; cases' runners, the selection read back, the first last-values run and
; the refusals that are the same in both. What differs between the hosts
; comes from the host's metrivex-lib.scm:
;   (area-call mode image drawable dpi scale)  the call, answering the area
;   (plain-image w h type)       an 8-bit image (image layer) filled with
;                                `other`, whose pixels set-pixel and
;                                get-pixel place and read exactly
;   (drawables-of d)             the drawable argument of "area" for d
;   (selection-value sel x y)    a selection pixel as 0-255
;   (stored-settings)            what the host keeps for the plug-in, or 'none
;
; Load after tests/gimp/lib.scm, tests/gimp/metrivex-expected.scm and the
; host's metrivex-lib.scm.

; --- the stated figures, on 1,000,000 pixels (million-image) -----------------

; figure-cases (metrivex-expected.scm): the stated figures both hosts check;
; the exact arithmetic must agree with each.
(define (run-figure-case c)
  (let ((dpi (list-ref c 1)) (scale (list-ref c 2)) (figure (list-ref c 3)))
    (t-expect-equal figure (car (expected-areas dpi scale 1000000)) "expected-areas")
    (gimp-context-set-foreground fg)
    (expect-area (list figure)
                 (area-call RUN-NONINTERACTIVE million-image million-layer dpi scale)
                 "area")))

; --- which pixels count -------------------------------------------------------
;
; Calls use dpi 300 and scale 100000: 16129/225 (about 71.7) square metres a
; pixel, so one pixel more or less always changes the result.

(define count-dpi 300)
(define count-scale 100000)

(define (expect-count image drawable n what)
  (expect-area (expected-areas count-dpi count-scale n)
               (area-call RUN-NONINTERACTIVE image drawable count-dpi count-scale)
               what))

; Pixels of the selection whose value is not 0, and whether any of them is
; partial (1 to 254), read from the host's own channel pixel by pixel.
(define (selected-pixels image)
  (let* ((b (cdr (gimp-selection-bounds image)))
         (sel (selection image)))
    (let yloop ((y (cadr b)) (n 0) (partial #f))
      (if (>= y (cadddr b))
          (list n partial)
          (let xloop ((x (car b)) (n n) (partial partial))
            (if (>= x (caddr b))
                (yloop (+ y 1) n partial)
                (let ((v (selection-value sel x y)))
                  (xloop (+ x 1) (if (> v 0) (+ n 1) n) (or partial (and (> v 0) (< v 255)))))))))))

; A count case (name build expected): (build) returns (image drawable);
; expected is the count worked out from what it placed, or 'feathered (then
; it is the number of non-zero mask values the host holds, read back).
(define (run-count-case c)
  (let* ((made ((cadr c)))
         (image (car made))
         (drawable (cadr made))
         (expected (caddr c)))
    (if (eq? expected 'feathered)
        (let ((selected (selected-pixels image)))
          (t-expect (cadr selected) "fixture: the feathered selection has no partial pixels")
          (t-expect (> (car selected) (* 50 40)) "fixture: the feather does not reach outside the rectangle")
          (set! expected (car selected))))
    (gimp-context-set-foreground fg)
    (expect-count image drawable expected "area")))

; The host's own feathered edge: every pixel it selects at all counts. The
; expected count is the number of non-zero mask values the host holds, read
; back; the case insists that some are partial.
(define feathered-selection-case
  (list "feathered-selection"
        (lambda ()
          (let ((m (plain-image 120 90 RGB-IMAGE)))
            (fill-block! (car m) (cadr m) 0 0 120 90 fg)
            (gimp-context-set-feather TRUE)
            (gimp-context-set-feather-radius 12 12)
            (gimp-image-select-rectangle (car m) CHANNEL-OP-REPLACE 30 20 50 40)
            (no-feather!)
            m))
        'feathered))

; Moved up-left past the image edge: m, a 100x80 image (image layer), gets
; a block 50x40 at (30, 5) of its layer, is widened to 120x100, and the
; layer moves to (-25, 15), so the block lies at image x 5..55, y 20..60;
; the selection x 0..40, y 30..100 takes 35 x 30 (1050 pixels) of it.
(define (off-the-edge! m)
  (let ((image (car m)) (layer (cadr m)))
    (fill-block! image layer 30 5 50 40 fg)
    (gimp-image-resize image 120 100 0 0)
    (gimp-layer-set-offsets layer -25 15)
    (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 0 30 40 70)
    m))

; --- last values ----------------------------------------------------------------

; Run first of all, while the host holds no settings.
(define (run-last-values-without-record)
  (t-expect-equal 'none (stored-settings) "fixture: settings before any run")
  (expect-million-area 300 10000 RUN-WITH-LAST-VALS 77 77 "last values with nothing stored")
  (t-expect-equal 'none (stored-settings) "a last-values run stored settings"))

; --- calls the plug-in refuses ------------------------------------------------
;
; (name build): (build) returns (image drawables): the image it made and the
; drawable argument to pass.

(define shared-refusal-cases
  (list
    (list "indexed-layer-refused"
          (lambda ()
            (let ((m (plain-image 30 20 RGB-IMAGE)))
              (gimp-image-convert-indexed (car m) CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE
                                          8 FALSE FALSE "")
              (list (car m) (drawables-of (t-active-drawable (car m)))))))
    (list "selection-channel-refused"
          (lambda ()
            (let ((m (plain-image 30 20 RGB-IMAGE)))
              (gimp-image-select-rectangle (car m) CHANNEL-OP-REPLACE 2 2 10 10)
              (list (car m) (drawables-of (selection (car m)))))))
    (list "layer-mask-refused"
          (lambda ()
            (let* ((m (plain-image 30 20 RGB-IMAGE))
                   (mask (car (gimp-layer-create-mask (cadr m) ADD-MASK-WHITE))))
              (gimp-layer-add-mask (cadr m) mask)
              (list (car m) (drawables-of mask)))))
    ; A layer of another image: that image's selection says nothing of it.
    (list "layer-of-another-image-refused"
          (lambda ()
            (let ((other-image (car (plain-image 30 20 RGB-IMAGE))))
              (list other-image (drawables-of (cadr (plain-image 30 20 RGB-IMAGE)))))))))
