; SPDX-License-Identifier: GPL-3.0-or-later
; plug-in-metrivex-area in the real GIMP, as both hosts run it (2.10 from
; tests/gimp/metrivex-rule.sh, GIMP 3 from tests/gimp3/metrivex-rule.sh):
; its three results on 8-bit and 16-bit layers, with and without a
; selection, against classes known by construction; tolerance 0 against
; "area"; the calls it refuses, which change nothing; its last values.
; What differs between the hosts comes from the host's metrivex-lib.scm:
;   (rule-call mode image drawable dpi scale tolerance min-region)
;                                the call, answering (area pixels regions)
;   (rule-expect-refusal thunk)  that the call in thunk is refused as a
;                                bad argument
;   (rule-image w h depth)       an image (image layer) of 8 ('u8) or 16
;                                ('u16) bits a channel, non-linear
;   (area-call mode image drawable dpi scale)  "area", answering its area
;
; Load after tests/gimp/lib.scm, tests/gimp/metrivex-expected.scm and the
; host's metrivex-lib.scm.

; --- the fixture ----------------------------------------------------------------
;
; The colours are 8-bit sRGB, the same in 16 bits: rule-near is one step
; from rule-fg in green, a CIEDE2000 difference far below 5; rule-far, a
; magenta, lies far above 50 from it (the unit test
; GimpCaseColours.LieWhereTheCasesSay, tests/unit/tolerance_settings_test.cc,
; holds them to that).
(define rule-fg '(10 200 30))
(define rule-near '(10 199 30))
(define rule-far '(200 10 230))

(define (paint-rect! image layer x y w h colour)
  (gimp-context-set-antialias FALSE)
  (gimp-context-set-feather FALSE)
  (gimp-image-select-rectangle image CHANNEL-OP-REPLACE x y w h)
  (gimp-context-set-foreground colour)
  (gimp-drawable-edit-fill layer FILL-FOREGROUND)
  (gimp-selection-none image))

; A 60x40 image of rule-far with: A, 10x10 of rule-fg at (2, 2); B, 10x10
; of rule-near at (12, 2), beside A; C, 2x2 of rule-near at (40, 20); D,
; one pixel of rule-fg at (50, 30). A and D are the colour, B and C within
; 5 of it. So: tolerance 0 counts A and D (101 pixels, 2 regions); 5 or 20
; counts all four (205, 3: A and B are one); a smallest region of 2 drops
; D, of 5 C too, of 201 everything; a selection of x 0..30 leaves A and B
; (x 0..17: A and half of B, 150 pixels).
(define (rule-fixture depth)
  (let* ((m (rule-image 60 40 depth)) (image (car m)) (layer (cadr m)))
    (paint-rect! image layer 0 0 60 40 rule-far)
    (paint-rect! image layer 2 2 10 10 rule-fg)
    (paint-rect! image layer 12 2 10 10 rule-near)
    (paint-rect! image layer 40 20 2 2 rule-near)
    (paint-rect! image layer 50 30 1 1 rule-fg)
    m))

; The area of n pixels at dpi and 1:scale (11 <= scale <= 100000), in
; square metres: a pixel is 2.54 / dpi cm on paper, a cm scale / 100 m.
(define (square-metres n dpi scale)
  (let ((side (* (/ 2.54 dpi) (/ scale 100.0))))
    (* n side side)))

(define (expect-rule-results got pixels regions dpi scale what)
  (t-expect-equal pixels (cadr got) (string-append what ": pixels"))
  (t-expect-equal regions (caddr got) (string-append what ": regions"))
  (let ((want (square-metres pixels dpi scale)))
    (t-expect (<= (abs (- (car got) want)) (* 1e-9 (max 1 want)))
              (string-append what ": area " (t-show (car got)) ", expected " (t-show want)))))

(define (select-columns! image x2)
  (if (> x2 0)
      (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 0 0 x2 40)
      (gimp-selection-none image)))

; (name tolerance min-region select-x2 pixels regions): select-x2 > 0
; selects x 0..select-x2, y 0..40.
(define rule-rows
  '(("exact" 0.0 1 0 101 2)
    ("tolerance-5" 5.0 1 0 205 3)
    ("tolerance-20" 20.0 1 0 205 3)
    ("smallest-region-2" 5.0 2 0 204 2)
    ("smallest-region-5" 5.0 5 0 200 1)
    ("smallest-region-200" 5.0 200 0 200 1)
    ("smallest-region-201" 5.0 201 0 0 0)
    ("exact-smallest-region-2" 0.0 2 0 100 1)
    ("selection-exact" 0.0 1 30 100 1)
    ("selection-tolerance-5" 5.0 1 30 200 1)
    ("selection-cuts-b" 5.0 1 17 150 1)
    ("selection-cuts-b-smallest-region-151" 5.0 151 17 0 0)))

(define (run-rule-rows depth m)
  (for-each
    (lambda (row)
      (t-case (string-append "rule-" (symbol->string depth) "-" (car row))
              (lambda ()
                (select-columns! (car m) (list-ref row 3))
                (gimp-context-set-foreground rule-fg)
                (expect-rule-results
                  (rule-call RUN-NONINTERACTIVE (car m) (cadr m) 150 50000 (list-ref row 1)
                             (list-ref row 2))
                  (list-ref row 4) (list-ref row 5) 150 50000 "plug-in-metrivex-area"))))
    rule-rows))

; Tolerance 0 and no smallest region count what "area" counts: its area is
; the rule's, truncated (at 300 dpi and 1:100000 a pixel is 16129/225 m^2).
(define (run-zero-is-area depth m)
  (t-case (string-append "rule-" (symbol->string depth) "-tolerance-0-is-area")
          (lambda ()
            (for-each
              (lambda (x2)
                (select-columns! (car m) x2)
                (gimp-context-set-foreground rule-fg)
                (let ((rule (rule-call RUN-NONINTERACTIVE (car m) (cadr m) 300 100000 0.0 1))
                      (exact (area-call RUN-NONINTERACTIVE (car m) (cadr m) 300 100000)))
                  (t-expect-equal (inexact->exact (truncate (car rule))) exact "area's area")
                  (expect-area (expected-areas 300 100000 (cadr rule)) exact "area of the pixels")))
              '(0 30 17)))))

; --- refusals and last values ---------------------------------------------------

; (name dpi scale tolerance min-region): each refused with a calling error.
(define rule-refusals
  '(("dpi-0" 0 50000 5.0 1)
    ("dpi-negative" -150 50000 5.0 1)
    ("scale-0" 150 0 5.0 1)
    ("tolerance-negative" 150 50000 -1.0 1)
    ("smallest-region-0" 150 50000 5.0 0)
    ("smallest-region-negative" 150 50000 5.0 -3)))

(define (run-refusals m)
  (t-case "rule-good-call-keeps-its-values"
          (lambda ()
            (gimp-context-set-foreground rule-fg)
            (select-columns! (car m) 0)
            (expect-rule-results (rule-call RUN-NONINTERACTIVE (car m) (cadr m) 150 50000 5.0 5)
                                 200 1 150 50000 "non-interactive")
            ; A last-values call takes them, not its own.
            (expect-rule-results (rule-call RUN-WITH-LAST-VALS (car m) (cadr m) 300 1 0.0 1)
                                 200 1 150 50000 "last values")))
  (for-each
    (lambda (c)
      (t-case (string-append "rule-refuses-" (car c))
              (lambda ()
                (rule-expect-refusal
                  (lambda () (apply rule-call-raw RUN-NONINTERACTIVE (car m) (cadr m) (cdr c))))
                ; Nothing changed: the last values are the good call's.
                (expect-rule-results (rule-call RUN-WITH-LAST-VALS (car m) (cadr m) 300 1 0.0 1)
                                     200 1 150 50000 "last values after the refusal"))))
    rule-refusals))

(define rule-case-count
  (+ (* 2 (+ 1 (length rule-rows))) 1 (length rule-refusals)))

(define (run-rule-cases)
  (let ((u8 (rule-fixture 'u8)) (u16 (rule-fixture 'u16)))
    (run-rule-rows 'u8 u8)
    (run-zero-is-area 'u8 u8)
    (run-rule-rows 'u16 u16)
    (run-zero-is-area 'u16 u16)
    (run-refusals u16)
    (gimp-image-delete (car u8))
    (gimp-image-delete (car u16))))
