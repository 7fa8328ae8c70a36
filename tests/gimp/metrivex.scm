; SPDX-License-Identifier: GPL-3.0-or-later
; metrivex in the real GIMP: non-interactive and last-values calls of "area"
; on images whose pixels, selections and foreground colours the cases place
; themselves. Every expected area is worked out (metrivex-lib.scm), exactly,
; from the case's own figures (the pixels it placed, the dpi and the scale);
; calls the plug-in must refuse get a calling error; the settings record
; under "Area" is checked byte for byte. The runners and cases GIMP 3's run
; shares are in metrivex-cases.scm.

; --- which pixels count -------------------------------------------------------
;
; Each case builds an image and states how many pixels must count, worked
; out from what it placed (run-count-case, metrivex-cases.scm).

; The foreground colour one step off in each channel, up and down.
(define (one-step-off x y . alpha)
  (map (lambda (d) (append (list x (+ y (car d))) (map + fg (cdr d)) alpha))
       '((0 1 0 0) (1 -1 0 0) (2 0 1 0) (3 0 -1 0) (4 0 0 1) (5 0 0 -1))))

; A builder of a W x H RGB image with one block of the foreground colour,
; BW x BH at X Y.
(define (block-image w h x y bw bh)
  (lambda ()
    (let ((m (new-image w h RGB-IMAGE #f)))
      (fill-block! (car m) (cadr m) x y bw bh fg)
      m)))

; (image drawable) of a 100x80 RGB layer with one block of the foreground
; colour, BW x BH at X Y of its own, in an image grown to CW x CH and the
; layer moved to OX OY.
(define (moved-block-image x y bw bh cw ch ox oy)
  (let* ((m ((block-image 100 80 x y bw bh))) (image (car m)) (layer (cadr m)))
    (gimp-image-resize image cw ch 0 0)
    (gimp-layer-set-offsets layer ox oy)
    m))

; (name build expected): (build) returns (image drawable) with the
; foreground colour set.
(define count-cases
  (list
    (list "no-selection-counts-whole-layer"
          (block-image 300 200 100 60 70 50)
          3500)
    (list "no-pixel-of-the-colour"
          (lambda () (new-image 300 200 RGB-IMAGE #f))
          0)
    (list "rectangle-selection-cuts-block"
          (lambda ()
            (let ((m (new-image 300 200 RGB-IMAGE #f)))
              (fill-block! (car m) (cadr m) 100 60 70 50 fg)
              (gimp-image-select-rectangle (car m) CHANNEL-OP-REPLACE 130 40 100 50)
              m))
          1200)  ; x 130..170, y 60..90
    ; A selected square of 400 pixels and, outside it, mask values 1, 128
    ; and 254 on pixels of the colour; a mask value of 0 beside them.
    (list "partly-selected-pixels-count"
          (lambda ()
            (let ((m (new-image 120 90 RGB-IMAGE #f)))
              (fill-block! (car m) (cadr m) 0 0 120 90 fg)
              (exact-pixel-calls! (car m))
              (gimp-image-select-rectangle (car m) CHANNEL-OP-REPLACE 10 10 20 20)
              (put-pixels! (selection (car m)) '((50 50 1) (60 50 128) (70 50 254) (80 50 0)))
              m))
          403)
    ; Alpha is never looked at: pixels of the colour count at alpha 0, 1, 128
    ; and 255, on a layer that is transparent black elsewhere; an opaque
    ; pixel of another colour does not.
    (list "alpha-ignored"
          (lambda ()
            (let ((m (new-image 64 48 RGBA-IMAGE 'clear)))
              (put-pixels! (cadr m)
                           (append (map (lambda (x) (append (list x 5) fg '(0))) '(0 1 2 3 4 5 6 7 8 9))
                                   (list (append '(20 20) fg '(1))
                                         (append '(21 20) fg '(128))
                                         (append '(63 47) fg '(255))
                                         (append '(40 30) other '(255)))))
              (gimp-context-set-foreground fg)
              m))
          13)
    (list "one-step-off-does-not-count"
          (lambda ()
            (let ((m (new-image 40 30 RGB-IMAGE #f)))
              (put-pixels! (cadr m) (append (one-step-off 10 3)
                                            (list (append '(0 0) fg) (append '(39 29) fg)
                                                  (append '(20 20) fg))))
              (gimp-context-set-foreground fg)
              m))
          3)
    (list "one-step-off-rgba-does-not-count"
          (lambda ()
            (let ((m (new-image 40 30 RGBA-IMAGE 'clear)))
              (put-pixels! (cadr m) (append (one-step-off 39 3 255) (one-step-off 38 20 0)
                                            (list (append '(0 0) fg '(0)) (append '(39 29) fg '(9)))))
              (gimp-context-set-foreground fg)
              m))
          2)
    ; The ends of rows: the first and last pixel of a row, a one-pixel-wide
    ; layer, a layer one tile and one pixel wide.
    (list "row-ends-count"
          (lambda ()
            (let ((m (new-image 65 9 RGB-IMAGE #f)))
              (put-pixels! (cadr m) (list (append '(0 0) fg) (append '(64 0) fg) (append '(64 8) fg)
                                          (append '(63 4) fg) (list 64 4 200 40 91)))
              (gimp-context-set-foreground fg)
              m))
          4)
    (list "one-pixel-wide-layer"
          (block-image 1 37 0 3 1 20)
          20)
    (list "one-pixel-rgba-layer"
          (lambda ()
            (let ((m (new-image 1 1 RGBA-IMAGE 'clear)))
              (put-pixels! (cadr m) (list (append '(0 0) fg '(0))))
              (gimp-context-set-foreground fg)
              m))
          1)
    feathered-selection-case
    ; Moved layers: the selection is where the user sees it, in image
    ; coordinates. A 100x80 layer with a 40x30 block at (10, 10) of its own,
    ; moved to (30, 20): the block lies at image x 40..80, y 30..60. The
    ; selection x 60..160, y 0..45 takes 20 x 15 of it, and one mask pixel
    ; at (45, 35) on the block, outside the rectangle, one more.
    (list "moved-layer-counts-what-is-seen"
          (lambda ()
            (let* ((m (moved-block-image 10 10 40 30 200 150 30 20)) (image (car m)))
              (exact-pixel-calls! image)
              (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 60 0 100 45)
              (put-pixels! (selection image) '((45 35 100)))
              m))
          301)
    ; Moved up-left past the image edge (off-the-edge!, metrivex-cases.scm).
    (list "layer-off-the-image-edge-counts-what-is-seen"
          (lambda () (off-the-edge! (new-image 100 80 RGB-IMAGE #f)))
          1050)
    (list "moved-layer-no-selection-counts-whole-layer"
          (lambda () (moved-block-image 30 5 50 40 120 100 15 10))
          2000)))

; A changed foreground colour is counted: two blocks, 600 and 550 pixels,
; the rest of the layer in a third colour, and the colour switched between
; calls.
(define (run-foreground-change)
  (let* ((m (new-image 200 100 RGB-IMAGE #f)) (image (car m)) (layer (cadr m))
         (second-colour '(200 40 91)))
    (fill-block! image layer 10 10 30 20 fg)
    (fill-block! image layer 100 50 50 11 second-colour)
    (gimp-context-set-foreground fg)
    (expect-count image layer 600 "first colour")
    (gimp-context-set-foreground second-colour)
    (expect-count image layer 550 "second colour")
    (gimp-context-set-foreground other)
    (expect-count image layer (- (* 200 100) 600 550) "third colour")))

; --- the settings record ------------------------------------------------------

(define (run-saves-and-reuses)
  (expect-million-area 600 50 RUN-NONINTERACTIVE 600 50 "non-interactive 600 50")
  (expect-record (record-bytes 600 50) "record after the non-interactive run")
  ; The last-values call's own dpi and scale are not used.
  (expect-million-area 600 50 RUN-WITH-LAST-VALS 77 77 "last values")
  (expect-record (record-bytes 600 50) "record after the last-values run"))

; Records of other lengths under "Area" (from some other script) leave the
; defaults in force and stay as they were. The 12-byte one starts with a
; good record for dpi 600, scale 50, which must not be read either.
(define foreign-records
  (list (list "record-of-3-bytes-keeps-defaults" '(1 2 3))
        (list "record-of-12-bytes-keeps-defaults" (append (record-bytes 600 50) '(9 9 9 9)))
        (list "record-of-7-bytes-keeps-defaults" (list-head (record-bytes 600 50) 7))))

(define (run-foreign-record c)
  (let ((record (cadr c)))
    (store-record! record)
    (expect-million-area 300 10000 RUN-WITH-LAST-VALS 77 77 "last values")
    (expect-record record "the foreign record")))

; --- calls the plug-in refuses ------------------------------------------------
;
; (name build): (build) returns (image drawable): the image it made and the
; drawable ID to pass. A calling error, no crash, and the stored record left
; alone.

(define (grey-layer type)
  (lambda () (new-image 30 20 type #f)))

(define refusal-cases
  (append
    (list (list "grey-layer-refused" (grey-layer GRAY-IMAGE))
          (list "grey-alpha-layer-refused" (grey-layer GRAYA-IMAGE)))
    shared-refusal-cases
    (list (list "drawable-minus-1-refused" (lambda () (list (car (new-image 30 20 RGB-IMAGE #f)) -1)))
          (list "drawable-0-refused" (lambda () (list (car (new-image 30 20 RGB-IMAGE #f)) 0))))))

(define (run-refusal-case c)
  (let ((made ((cadr c))))
    (store-record! (record-bytes 123 4567))
    (t-expect-calling-error
      (lambda () (area RUN-NONINTERACTIVE (car made) (cadr made) 300 10000))
      "area")
    (expect-record (record-bytes 123 4567) "record after the refused call")))

; --- the run ------------------------------------------------------------------

(make-million!)
(t-plan (+ 5 (length figure-cases) (length count-cases) (length foreign-records)
           (length refusal-cases)))
(t-case "last-values-without-record" run-last-values-without-record)
(for-each (lambda (c) (t-case (car c) (lambda () (run-figure-case c)))) figure-cases)
(t-case "non-interactive-saves-then-last-values-reuses" run-saves-and-reuses)
(for-each (lambda (c) (t-case (car c) (lambda () (run-foreign-record c)))) foreign-records)
(for-each (lambda (c) (t-case (car c) (lambda () (run-count-case c)))) count-cases)
(t-case "changed-foreground-is-counted" run-foreground-change)
(for-each (lambda (c) (t-case (car c) (lambda () (run-refusal-case c)))) refusal-cases)
; After the refusals, a good call still works and saves.
(t-case "good-call-after-refusals"
        (lambda ()
          (gimp-context-set-foreground fg)
          (expect-area (list 716844)
                       (area-call RUN-NONINTERACTIVE million-image million-layer 300 10000)
                       "area")
          (expect-record (record-bytes 300 10000) "record")))
(t-case "million-fixture-intact"
        (lambda ()
          (t-expect-equal (bytes fg) (vector-head (cadr (gimp-drawable-get-pixel million-layer 150 70)) 3)
                          "block corner")
          (t-expect-equal (bytes other) (vector-head (cadr (gimp-drawable-get-pixel million-layer 149 70)) 3)
                          "pixel left of the block")))
(gimp-image-delete million-image)
