; SPDX-License-Identifier: GPL-3.0-or-later
; Shared by the GIMP bench scripts (bench.sh: $bench_prelude),
; loaded at the start of their batch script: timing, rectangles, output.
(define (seconds-between t0 t1)
  (+ (- (car t1) (car t0)) (/ (- (cadr t1) (cadr t0)) 1000000.0)))
(define (overlap a0 alen b0 blen)
  (max 0 (- (min (+ a0 alen) (+ b0 blen)) (max a0 b0))))
(define (line tag values)
  (gimp-message (apply string-append tag (map (lambda (v) (string-append " " (number->string v))) values))))
; PAIRS pairs of (time-a) and (time-b), each answering the seconds of one
; call, the order flipping from pair to pair, after one untimed call of
; each (the first start of a plug-in pays for loading it from disk);
; prints "PAIR name i a b".
(define (time-pairs name pairs time-a time-b)
  (time-a)
  (time-b)
  (let loop ((i 0))
    (if (< i pairs)
        (let* ((a-first (= 0 (modulo i 2)))
               (x (if a-first (time-a) (time-b)))
               (y (if a-first (time-b) (time-a))))
          (line (string-append "PAIR " name " " (number->string i))
                (if a-first (list x y) (list y x)))
          (loop (+ i 1))))))
