; SPDX-License-Identifier: GPL-3.0-or-later
; The areas metrivex must return for a case's own figures, worked out in
; exact integer arithmetic, and the check that compares them: shared by the
; real-GIMP cases of both hosts (tests/gimp for GIMP 2.10, tests/gimp3 for
; GIMP 3). Host-free Scheme; load after lib.scm.

; --- expected areas, in exact integer arithmetic -----------------------------
;
; area = count * (2.54 / dpi)^2 * factor, with factor 100 s^2 (square
; millimetres) for s <= 10, (s / 100)^2 (square metres) up to 100000 and
; (s / 100000)^2 (square kilometres) above. Fractions are kept as reduced
; (numerator . denominator) pairs of integers so that no rounding enters the
; expected value; Script-Fu's integers wrap silently past 64 bits, so every
; product is checked.

(define int-limit 4611686018427387903)  ; 2^62 - 1

(define (safe* a b)
  (if (and (not (= a 0)) (> (abs b) (quotient int-limit (abs a))))
      (t-fail-now "expected-areas: the case's figures overflow the arithmetic")
      (* a b)))

(define (ratio n d)
  (let ((g (gcd n d))) (cons (quotient n g) (quotient d g))))

(define (ratio* a b)
  ; Cross-reduce first so that the products stay small.
  (let ((g1 (gcd (car a) (cdr b))) (g2 (gcd (car b) (cdr a))))
    (cons (safe* (quotient (car a) g1) (quotient (car b) g2))
          (safe* (quotient (cdr a) g2) (quotient (cdr b) g1)))))

(define (scale-factor s)
  (cond ((<= s 10) (ratio (safe* 100 (safe* s s)) 1))
        ((<= s 100000) (ratio* (ratio s 100) (ratio s 100)))
        (else (ratio* (ratio s 100000) (ratio s 100000)))))

(define int32-max 2147483647)

; The results the plug-in may return for count pixels at dpi and scale: the
; area truncated toward zero, or -1 ("no area") when dpi is 0 or the area
; does not fit in 32 bits. When the exact area is a whole number, one less
; is accepted too: the plug-in computes in doubles, where 2.54 is not exact,
; and truncation may land just below. The cases' figures avoid that where
; they can.
(define (expected-areas dpi scale count)
  (if (= dpi 0)
      '(-1)
      (let* ((paper (ratio* (ratio 254 (abs dpi)) (ratio 254 (abs dpi))))  ; cm^2 per pixel, x 100^2
             (area (ratio* (ratio* (ratio count 10000) paper) (scale-factor scale)))
             (whole (quotient (car area) (cdr area))))
        (cond ((> whole int32-max) '(-1))
              ((and (> whole 0) (= 0 (remainder (car area) (cdr area))))
               (list whole (- whole 1)))
              (else (list whole))))))

(define (expect-area accepted actual what)
  (t-expect (member actual accepted)
            (string-append what ": expected " (t-show (car accepted))
                           (if (null? (cdr accepted)) "" (string-append " (or " (t-show (cadr accepted)) ")"))
                           ", got " (t-show actual))))

; (expect-million-area DPI SCALE MODE CALL-DPI CALL-SCALE WHAT): a call of
; "area" in MODE with CALL-DPI and CALL-SCALE on the million image (of the
; host's metrivex-lib.scm) gives the area of its pixels at DPI and SCALE;
; WHAT names the call in a failure.
(define (expect-million-area dpi scale mode call-dpi call-scale what)
  (expect-area (expected-areas dpi scale 1000000)
               (area-call mode million-image million-layer call-dpi call-scale)
               what))

; --- the stated figures, on 1,000,000 pixels ---------------------------------

; (name dpi scale figure): figure is the area stated for these figures.
(define figure-cases
  '(("million-scale-10000-square-metres" 300 10000 716844)
    ("million-scale-250000-square-kilometres" 300 250000 448)
    ("million-scale-1-square-millimetres" 300 1 7168)
    ("million-dpi-0-no-area" 0 10000 -1)
    ; 64,516,000,000 square millimetres: beyond 32 bits
    ("million-beyond-32-bits-no-area" 1 10 -1)))
