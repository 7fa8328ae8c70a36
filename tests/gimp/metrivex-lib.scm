; SPDX-License-Identifier: GPL-3.0-or-later
; Shared by metrivex's GIMP 2.10 case files (metrivex.scm, the batch cases,
; and metrivex-dialog.scm, the dialog run): the call of "area"; image
; fixtures; the settings record under "Area" as bytes. The expected areas
; are in metrivex-expected.scm, which both hosts' cases share.
;
; Load after lib.scm, host.scm (which defines host-little-endian) and
; metrivex-expected.scm.

; (area RUN-NONINTERACTIVE ...) returns (area); any failure fails the case.
(define (area-call mode image drawable dpi scale)
  (car (t-expect-ok (lambda () (area mode image drawable dpi scale)) "area")))

; --- fixtures -------------------------------------------------------------

(define fg '(200 40 90))       ; the colour that is counted
(define other '(17 99 230))    ; everything else
(define near-fg '(200 41 90))  ; one step from fg: within 5 of it

; Scripts are legacy plug-ins too: until Script-Fu asks for an image's
; precision, gimp-drawable-set-pixel and -get-pixel pass the selection (kept
; as linear 8-bit values) through the perceptual 8-bit format, and a mask
; value of 1 is stored as 0. Asking once makes them exact for the rest of the
; run; every mask value a case places is read back below all the same.
(define (exact-pixel-calls! image) (gimp-image-get-precision image))

(define (no-feather!)
  (gimp-context-set-antialias FALSE)
  (gimp-context-set-feather FALSE))

; An image of w x h with one layer of the given type filled with `other`,
; or, for RGBA with fill 'clear, with transparent black.
(define (new-image w h type fill)
  (let* ((base (if (or (= type GRAY-IMAGE) (= type GRAYA-IMAGE)) GRAY RGB))
         (image (car (gimp-image-new w h base)))
         (layer (car (gimp-layer-new image w h type "paint" 100 LAYER-MODE-NORMAL))))
    (gimp-image-insert-layer image layer 0 0)
    (if (eq? fill 'clear)
        (gimp-drawable-fill layer FILL-TRANSPARENT)
        (begin (gimp-context-set-background other)
               (gimp-drawable-fill layer FILL-BACKGROUND)))
    (list image layer)))

(define (bytes colour) (list->vector colour))

; Fills the rectangle x y w h of the layer (still at the image origin) with
; colour, and checks its corners and the pixel after it.
(define (fill-block! image layer x y w h colour)
  (no-feather!)
  (gimp-image-select-rectangle image CHANNEL-OP-REPLACE x y w h)
  (gimp-context-set-foreground colour)
  (gimp-drawable-edit-fill layer FILL-FOREGROUND)
  (gimp-selection-none image)
  (for-each (lambda (p)
              (t-expect-equal (bytes colour)
                              (vector-head (cadr (gimp-drawable-get-pixel layer (car p) (cadr p))) 3)
                              "fixture: block pixel"))
            (list (list x y) (list (+ x w -1) y) (list x (+ y h -1)) (list (+ x w -1) (+ y h -1)))))

(define (vector-head v n) (list->vector (list-head (vector->list v) n)))
(define (list-head l n) (if (= n 0) '() (cons (car l) (list-head (cdr l) (- n 1)))))

; Sets single pixels: each entry is (x y byte ...), and checks each.
(define (put-pixels! drawable pixels)
  (for-each (lambda (p)
              (let ((v (list->vector (cddr p))))
                (gimp-drawable-set-pixel drawable (car p) (cadr p) (vector-length v) v)
                (t-expect-equal v (cadr (gimp-drawable-get-pixel drawable (car p) (cadr p)))
                                "fixture: placed pixel")))
            pixels))

(define (selection image) (car (gimp-image-get-selection image)))

; What tests/gimp/metrivex-cases.scm asks of the host: an 8-bit image, the
; drawable argument, a selection value, the stored settings.
(define (plain-image w h type)
  (let ((m (new-image w h type #f)))
    (exact-pixel-calls! (car m))
    m))
(define (drawables-of d) d)
(define (selection-value sel x y) (vector-ref (cadr (gimp-drawable-get-pixel sel x y)) 0))
(define (stored-settings) (stored-record))

; --- the figures: 1,000,000 pixels ----------------------------------------
;
; A 1200x1100 image with a 1000x1000 block of the foreground colour at
; (150, 70), off the tile grid, and no selection.

(define million-image #f)
(define million-layer #f)

(define (make-million!)
  (let ((made (new-image 1200 1100 RGB-IMAGE #f)))
    (set! million-image (car made))
    (set! million-layer (cadr made))
    (fill-block! million-image million-layer 150 70 1000 1000 fg)
    (gimp-context-set-foreground fg)))

; --- the settings record ------------------------------------------------------

; The 8 bytes of a record: dpi then scale, signed 32-bit, machine order.
(define (int32-bytes v)
  (let* ((u (if (< v 0) (+ v 4294967296) v))
         (le (list (modulo u 256) (modulo (quotient u 256) 256)
                   (modulo (quotient u 65536) 256) (quotient u 16777216))))
    (if host-little-endian le (reverse le))))

(define (record-bytes dpi scale) (append (int32-bytes dpi) (int32-bytes scale)))

(define (stored-record)
  (let ((outcome (t-try (lambda () (gimp-procedural-db-get-data "Area")))))
    (if (t-ok? outcome) (cadr outcome) 'none)))

(define (store-record! byte-list)
  (gimp-procedural-db-set-data "Area" (length byte-list) (list->vector byte-list)))

(define (expect-record byte-list what)
  (t-expect-equal (list (length byte-list) (list->vector byte-list)) (stored-record) what))

; --- plug-in-metrivex-area (metrivex-rule-cases.scm) -------------------------------

; (plug-in-metrivex-area ...) answers (area pixels regions); any failure
; fails the case.
(define (rule-call-raw mode image drawable dpi scale tolerance min-region)
  (plug-in-metrivex-area mode image drawable dpi scale tolerance min-region))
(define (rule-call mode image drawable dpi scale tolerance min-region)
  (t-expect-ok (lambda () (rule-call-raw mode image drawable dpi scale tolerance min-region))
               "plug-in-metrivex-area"))

; A bad argument: the plug-in's calling error.
(define (rule-expect-refusal thunk) (t-expect-calling-error thunk "plug-in-metrivex-area"))

; An image of w x h, 8 bits a channel or, for 'u16, converted to 16 (which
; this GIMP hands the plug-in in 8 bits).
(define (rule-image w h depth)
  (let ((m (new-image w h RGB-IMAGE #f)))
    (if (eq? depth 'u16) (gimp-image-convert-precision (car m) PRECISION-U16-GAMMA))
    m))
