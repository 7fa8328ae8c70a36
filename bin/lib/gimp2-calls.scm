; SPDX-License-Identifier: GPL-3.0-or-later
; The calls of bin/lib/gimp-batch.scm and the front-ends' Script-Fu whose
; form differs between the two GIMPs, in GIMP 2.10's form. gimp3-calls.scm
; defines the same names for GIMP 3.

(define gb-gimp3 #f)

(define (gb-file-load path)
  (car (gimp-file-load RUN-NONINTERACTIVE path path)))

; The image's layers, as a list.
(define (gb-layers image)
  (vector->list (cadr (gimp-image-get-layers image))))

; RGB, GRAY or INDEXED.
(define (gb-base-type image)
  (car (gimp-image-base-type image)))

; Saves IMAGE, whose one layer is LAYER, to PATH in the format of its
; extension, with the defaults the front-end set for that format.
(define (gb-save image layer path)
  (gimp-file-save RUN-NONINTERACTIVE image layer path path))

; blenvex on one layer.
(define (gb-blenvex image layer)
  (gimp-plugin-blenvex RUN-NONINTERACTIVE image layer))

; The area metrivex's "area" procedure returns for one layer.
(define (gb-area image layer dpi scale)
  (car (area RUN-NONINTERACTIVE image layer dpi scale)))
