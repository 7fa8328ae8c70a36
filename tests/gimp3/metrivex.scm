; SPDX-License-Identifier: GPL-3.0-or-later
; metrivex in the real GIMP 3: non-interactive and last-values calls of
; "area" on images whose pixels, selections and foreground colours the
; cases place themselves, in every precision GIMP 3 has. Every expected area
; is worked out (tests/gimp/metrivex-expected.scm), exactly, from the case's
; own figures (the pixels it placed, the dpi and the scale); calls the
; plug-in must refuse get a calling error. The first session of two with one
; profile: the last values it leaves are checked by metrivex-session2.scm
; after GIMP has been restarted. The runners and cases GIMP 2.10's run
; shares are in tests/gimp/metrivex-cases.scm.

; --- counts in every precision --------------------------------------------------
;
; Counted with expect-count (metrivex-cases.scm): dpi 300, scale 100000.

; (name precision layer-type). In each image, of 97x61 pixels:
;   layer L: fg (exactly), but for a 40x20 rectangle of the other colour;
;   layer N: all of the colour next to fg (fg-close, the same in 8 bits and
;            different in every higher precision; fg-off, one step away, in
;            8 bits);
;   layer T, in RGBA: all fg at alpha 0.
; fg counts in L and T, not in N; the neighbour counts in N, not in L.
(define precision-cases
  (list (list "u8-linear-rgb" PRECISION-U8-LINEAR RGB-IMAGE)
        (list "u8-non-linear-rgba" PRECISION-U8-NON-LINEAR RGBA-IMAGE)
        (list "u8-perceptual-rgba" PRECISION-U8-PERCEPTUAL RGBA-IMAGE)
        (list "u16-linear-rgba" PRECISION-U16-LINEAR RGBA-IMAGE)
        (list "u16-non-linear-rgb" PRECISION-U16-NON-LINEAR RGB-IMAGE)
        (list "u32-linear-rgb" PRECISION-U32-LINEAR RGB-IMAGE)
        ; GIMP adds the alpha channel of a 32-bit integer layer through
        ; float, which does not keep 32 bits: RGB only.
        (list "u32-non-linear-rgb" PRECISION-U32-NON-LINEAR RGB-IMAGE)
        (list "half-linear-rgba" PRECISION-HALF-LINEAR RGBA-IMAGE)
        (list "half-non-linear-rgb" PRECISION-HALF-NON-LINEAR RGB-IMAGE)
        (list "float-linear-rgb" PRECISION-FLOAT-LINEAR RGB-IMAGE)
        (list "float-non-linear-rgba" PRECISION-FLOAT-NON-LINEAR RGBA-IMAGE)
        (list "float-perceptual-rgb" PRECISION-FLOAT-PERCEPTUAL RGB-IMAGE)
        (list "double-linear-rgba" PRECISION-DOUBLE-LINEAR RGBA-IMAGE)
        (list "double-non-linear-rgb" PRECISION-DOUBLE-NON-LINEAR RGB-IMAGE)))

(define (eight-bit? precision)
  (memv precision (list PRECISION-U8-LINEAR PRECISION-U8-NON-LINEAR PRECISION-U8-PERCEPTUAL)))

(define (run-precision-case c)
  (let* ((precision (cadr c)) (type (caddr c))
         (neighbour (if (eight-bit? precision) fg-off fg-close))
         (m (new-image 97 61 type precision)) (image (car m))
         (l (exact-layer! image type fg)) (n (exact-layer! image type neighbour))
         (all (* 97 61)))
    (t-expect-equal precision (car (gimp-image-get-precision image)) "fixture: precision")
    (fill-block! image l 10 10 40 20 other)
    (gimp-context-set-foreground fg)
    (expect-count image l (- all 800) "fg in L")
    (expect-count image n 0 "fg in N")
    (gimp-context-set-foreground neighbour)
    (expect-count image n all "neighbour in N")
    (expect-count image l 0 "neighbour in L")
    (if (= type RGBA-IMAGE)
        (let ((t (exact-layer! image type fg)))
          (clear-alpha! t)
          (t-expect-equal 0 (list-ref (pixel-of t 3 3) 3) "fixture: alpha 0")
          (gimp-context-set-foreground fg)
          (expect-count image t all "fg at alpha 0 in T")))))

; --- selections and layers ------------------------------------------------------
;
; (name build expected), run by run-count-case (metrivex-cases.scm).

; A selected square of 400 pixels of fg and, outside it, partly selected
; pixels of fg: 1, 128 and 254 of 255 as Script-Fu places them; in a 16-bit
; image a grey of 1 (linear about 0.0003, which is 0 in 8 bits) too.
(define (partial-selection precision)
  (lambda ()
    (let* ((m (new-image 120 90 RGB-IMAGE precision)) (image (car m)))
      (gimp-context-set-foreground fg)
      (gimp-drawable-fill (cadr m) FILL-FOREGROUND)
      (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 10 10 20 20)
      (put-mask-pixel! image 60 50 '(128 128 128))
      (put-mask-pixel! image 70 50 '(254 254 254))
      (if (not (eight-bit? precision)) (put-mask-pixel! image 80 50 '(1 1 1)))
      m)))

; Moved layers: the selection is where the user sees it, in image
; coordinates. A 100x80 layer with a 40x30 block at (10, 10) of its own,
; moved to (30, 20): the block lies at image x 40..80, y 30..60. The
; selection x 60..160, y 0..45 takes 20 x 15 of it, and one partly selected
; mask pixel at (45, 35) on the block, outside the rectangle, one more.
(define (moved-layer)
  (let* ((m (new-image 100 80 RGB-IMAGE PRECISION-U8-NON-LINEAR)) (image (car m)) (layer (cadr m)))
    (fill-block! image layer 10 10 40 30 fg)
    (gimp-image-resize image 200 150 0 0)
    (gimp-layer-set-offsets layer 30 20)
    (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 60 0 100 45)
    (put-mask-pixel! image 45 35 '(100 100 100))
    m))

; The same block as a layer of its own above the first, 40x30 of fg, moved
; to (40, 30), in a float image: the same 301 pixels.
(define (moved-small-float-layer)
  (let* ((m (new-image 200 150 RGB-IMAGE PRECISION-FLOAT-LINEAR)) (image (car m))
         (block (car (gimp-layer-new image "block" 40 30 RGB-IMAGE 100 LAYER-MODE-NORMAL))))
    (gimp-image-insert-layer image block 0 0)
    (gimp-context-set-foreground fg)
    (gimp-drawable-fill block FILL-FOREGROUND)
    (gimp-layer-set-offsets block 40 30)
    (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 60 0 100 45)
    (put-mask-pixel! image 45 35 '(100 100 100))
    (list image block)))

; A rectangle selected in full over a layer of several strips of the count
; (a row of GIMP's tiles each): 50 x 880 pixels of fg at (5, 7) of a 60x900
; image all of fg, then `change` applied to the selection in its middle rows
; (where, when the count asks GIMP about the box, it has read only the first
; and the last strip's selection, and only GIMP's own account of the whole
; box can see it): a hole, one partly selected pixel, a notch in one side.
(define (tall-rectangle precision change)
  (lambda ()
    (let* ((m (new-image 60 900 RGB-IMAGE precision)) (image (car m)))
      (fill-exactly! (cadr m) fg)
      (no-feather!)
      (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 5 7 50 880)
      (change image)
      m)))
(define (as-it-is image) #t)
(define (with-hole image) (gimp-image-select-rectangle image CHANNEL-OP-SUBTRACT 30 400 1 1))
(define (with-partial-pixel image) (put-mask-pixel! image 30 400 '(128 128 128)))
(define (with-notch image) (gimp-image-select-rectangle image CHANNEL-OP-SUBTRACT 5 500 3 10))
; A builder of a W x H image of TYPE and PRECISION with one block of the
; foreground colour, BW x BH at X Y.
(define (block-image w h type precision x y bw bh)
  (lambda ()
    (let ((m (new-image w h type precision)))
      (fill-block! (car m) (cadr m) x y bw bh fg)
      m)))

(define count-cases
  (list
    (list "tall-rectangle-in-full" (tall-rectangle PRECISION-U8-NON-LINEAR as-it-is) 44000)
    (list "tall-rectangle-in-full-16-bit" (tall-rectangle PRECISION-U16-LINEAR as-it-is) 44000)
    (list "tall-rectangle-in-full-float" (tall-rectangle PRECISION-FLOAT-LINEAR as-it-is) 44000)
    (list "tall-rectangle-with-a-hole" (tall-rectangle PRECISION-U8-NON-LINEAR with-hole) 43999)
    (list "tall-rectangle-with-a-hole-float" (tall-rectangle PRECISION-FLOAT-LINEAR with-hole) 43999)
    (list "tall-rectangle-with-a-partly-selected-pixel"
          (tall-rectangle PRECISION-U8-NON-LINEAR with-partial-pixel) 44000)
    (list "tall-rectangle-with-a-notch" (tall-rectangle PRECISION-U16-NON-LINEAR with-notch) 43970)
    (list "no-selection-counts-whole-layer"
          (block-image 300 200 RGB-IMAGE PRECISION-U8-NON-LINEAR 100 60 70 50)
          3500)
    (list "no-pixel-of-the-colour"
          (lambda () (new-image 300 200 RGB-IMAGE PRECISION-U8-NON-LINEAR))
          0)
    (list "rectangle-selection-cuts-block"
          (lambda ()
            (let ((m (new-image 300 200 RGB-IMAGE PRECISION-U16-LINEAR)))
              (fill-block! (car m) (cadr m) 100 60 70 50 fg)
              (gimp-image-select-rectangle (car m) CHANNEL-OP-REPLACE 130 40 100 50)
              m))
          1200)  ; x 130..170, y 60..90
    (list "partly-selected-pixels-count-8-bit" (partial-selection PRECISION-U8-NON-LINEAR) 402)
    (list "partly-selected-pixels-count-16-bit" (partial-selection PRECISION-U16-LINEAR) 403)
    (list "partly-selected-pixels-count-float" (partial-selection PRECISION-FLOAT-LINEAR) 403)
    ; Painted as a user paints (edit-fill through a selection): in float and
    ; double GIMP stores the colour a few units in the last place away from
    ; what the plug-in converts the foreground to, and it counts all the same.
    (list "edit-filled-block-counts-float"
          (block-image 120 90 RGB-IMAGE PRECISION-FLOAT-LINEAR 10 10 40 30)
          1200)
    (list "edit-filled-block-counts-double"
          (block-image 120 90 RGBA-IMAGE PRECISION-DOUBLE-NON-LINEAR 10 10 40 30)
          1200)
    feathered-selection-case
    (list "one-pixel-layer"
          (lambda ()
            (let ((m (new-image 1 1 RGBA-IMAGE PRECISION-U8-NON-LINEAR)))
              (gimp-drawable-set-pixel (cadr m) 0 0 (with-alpha fg "0"))
              m))
          1)
    (list "moved-layer-counts-what-is-seen" moved-layer 301)
    (list "moved-smaller-float-layer-counts-what-is-seen" moved-small-float-layer 301)
    ; Moved up-left past the image edge (off-the-edge!,
    ; tests/gimp/metrivex-cases.scm), in 16 bits.
    (list "layer-off-the-image-edge-counts-what-is-seen"
          (lambda () (off-the-edge! (new-image 100 80 RGB-IMAGE PRECISION-U16-NON-LINEAR)))
          1050)
    ; A second, smaller layer above the first, moved: only its own pixels
    ; count, where the selection covers them. A 60x50 layer at (70, 40) of
    ; a 200x150 image, fg from its (0, 0) to (30, 20) (image x 70..100, y
    ; 40..60), the selection x 85..200, y 50..150: 15 x 10 of it.
    (list "smaller-moved-layer-counts-what-is-seen"
          (lambda ()
            (let* ((m (new-image 200 150 RGB-IMAGE PRECISION-U8-NON-LINEAR))
                   (image (car m))
                   (small (car (gimp-layer-new image "small" 60 50 RGBA-IMAGE 100
                                               LAYER-MODE-NORMAL))))
              (fill-block! image (cadr m) 0 0 200 150 fg)
              (gimp-image-insert-layer image small 0 0)
              (gimp-drawable-fill small FILL-BACKGROUND)
              (fill-block! image small 0 0 30 20 fg)
              (gimp-layer-set-offsets small 70 40)
              (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 85 50 115 100)
              (list image small)))
          150)))

; --- last values ------------------------------------------------------------------

(define (run-saves-and-reuses)
  (expect-million-area 600 50 RUN-NONINTERACTIVE 600 50 "non-interactive 600 50")
  ; The last-values call's own dpi and scale are not used.
  (expect-million-area 600 50 RUN-WITH-LAST-VALS 77 77 "last values")
  (expect-million-area 600 50 RUN-WITH-LAST-VALS 1 1 "last values again"))

; Records the plug-in did not write (another program's, a damaged profile)
; leave the defaults in force, and a last-values run leaves them alone.
; The 12-byte one has the record's length but not its version.
(define foreign-records
  (list (list "record-of-3-bytes-keeps-defaults" "abc")
        (list "record-of-12-bytes-of-another-version-keeps-defaults" "\x02\x02\x02\x02XXXXYYYY")
        (list "record-of-13-bytes-keeps-defaults" "abcdefghijklm")))

(define (run-foreign-record c)
  (store-parasite! (cadr c))
  (expect-million-area 300 10000 RUN-WITH-LAST-VALS 77 77 "last values")
  (t-expect-equal (list settings-parasite 1 (cadr c)) (stored-parasite) "the foreign record"))

; --- calls the plug-in refuses ------------------------------------------------------
;
; (name build): (build) returns (image drawables): the image it made and the
; vector of drawables to pass. A calling error, no crash, and the stored
; settings left alone.

(define (grey-layer type)
  (lambda ()
    (let* ((image (car (gimp-image-new 30 20 GRAY)))
           (layer (car (gimp-layer-new image "grey" 30 20 type 100 LAYER-MODE-NORMAL))))
      (gimp-image-insert-layer image layer 0 0)
      (list image (vector layer)))))

(define refusal-cases
  (append
   (list
    (list "two-drawables-refused"
          (lambda ()
            (let* ((m (new-image 30 20 RGB-IMAGE PRECISION-U8-NON-LINEAR))
                   (second (car (gimp-layer-new (car m) "second" 30 20 RGB-IMAGE 100
                                                LAYER-MODE-NORMAL))))
              (gimp-image-insert-layer (car m) second 0 0)
              (list (car m) (vector (cadr m) second)))))
    (list "no-drawable-refused"
          (lambda () (list (car (new-image 30 20 RGB-IMAGE PRECISION-U8-NON-LINEAR)) (vector))))
    (list "grey-layer-refused" (grey-layer GRAY-IMAGE))
    (list "grey-alpha-layer-refused" (grey-layer GRAYA-IMAGE)))
   shared-refusal-cases))

; The refusals run after run-saves-and-reuses, so 600 50 are stored.
(define (run-refusal-case c)
  (let ((made ((cadr c))))
    (t-expect-error
      (lambda () (area RUN-NONINTERACTIVE (car made) (cadr made) 300 10000))
      "area")
    (expect-million-area 600 50 RUN-WITH-LAST-VALS 77 77 "last values after the refused call")))

; Two drawables get a calling error whose message says why.
(define (run-two-drawables-message)
  (let* ((m (new-image 30 20 RGB-IMAGE PRECISION-U8-NON-LINEAR))
         (second (car (gimp-layer-new (car m) "second" 30 20 RGB-IMAGE 100 LAYER-MODE-NORMAL))))
    (gimp-image-insert-layer (car m) second 0 0)
    (let ((message (t-expect-calling-error
                     (lambda () (area RUN-NONINTERACTIVE (car m) (vector (cadr m) second) 300 10000))
                     "area")))
      ; in the language GIMP runs in
      (let ((part (cond ((equal? t-language "de") "eine Zeichenebene")
                        ((equal? t-language "ja") "1 つの描画対象")
                        (else "one drawable"))))
        (t-expect (t-contains? message part)
                  (string-append "the message does not say " part ": " message))))))

; --- the run ------------------------------------------------------------------------

(make-million!)
(t-plan (+ 5 (length figure-cases) (length precision-cases) (length count-cases)
           (length foreign-records) (length refusal-cases)))
(t-case "last-values-without-record" run-last-values-without-record)
(for-each (lambda (c) (t-case (car c) (lambda () (run-foreign-record c)))) foreign-records)
(for-each (lambda (c) (t-case (car c) (lambda () (run-figure-case c)))) figure-cases)
(for-each (lambda (c) (t-case (car c) (lambda () (run-precision-case c)))) precision-cases)
(for-each (lambda (c) (t-case (car c) (lambda () (run-count-case c)))) count-cases)
(t-case "non-interactive-saves-then-last-values-reuses" run-saves-and-reuses)
; Without a display there is no dialog: the call gives -1 at once and the
; stored values stay.
(t-case "interactive-without-display-returns-minus-1"
        (lambda ()
          (t-expect-equal -1 (area-call RUN-INTERACTIVE million-image million-layer 5 5)
                          "interactive area")
          (expect-million-area 600 50 RUN-WITH-LAST-VALS 77 77 "last values")))
(for-each (lambda (c) (t-case (car c) (lambda () (run-refusal-case c)))) refusal-cases)
(t-case "two-drawables-message" run-two-drawables-message)
; The last successful run of this session, whose values the next session
; must find: metrivex-session2.scm expects dpi 400 and scale 25000. It
; replaces a record another program left.
(t-case "last-run-of-the-session-replaces-foreign-record"
        (lambda ()
          (store-parasite! "abc")
          (gimp-context-set-foreground fg)
          (expect-million-area 400 25000 RUN-NONINTERACTIVE 400 25000 "area")
          (expect-million-area 400 25000 RUN-WITH-LAST-VALS 77 77 "last values")))
(gimp-image-delete million-image)
