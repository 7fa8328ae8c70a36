; SPDX-License-Identifier: GPL-3.0-or-later
; The calls of bin/lib/gimp-batch.scm and the front-ends' Script-Fu whose
; form differs between the two GIMPs, in GIMP 3's form: loading and saving
; take no drawable, layers come as a vector, and an image procedure of a
; plug-in is handed a vector of drawables. Plug-in procedures are called
; with named arguments, the form GIMP 3 asks for (it warns about the
; positional one). gimp2-calls.scm defines the same names for GIMP 2.10.

(define gb-gimp3 #t)

(define (gb-file-load path)
  (car (gimp-file-load RUN-NONINTERACTIVE path)))

; The image's layers, as a list.
(define (gb-layers image)
  (vector->list (car (gimp-image-get-layers image))))

; RGB, GRAY or INDEXED.
(define (gb-base-type image)
  (car (gimp-image-get-base-type image)))

; Saves IMAGE to PATH in the format of its extension, as GIMP 2.10 would:
; a PNG keeps the colour of its fully transparent pixels (GIMP 3 writes it
; as 0), and a TIFF holds the image alone (GIMP 3 adds its thumbnail as a
; second page).
(define (gb-save image layer path)
  (cond ((gb-name-ends? path ".png")
         (file-png-export #:run-mode RUN-NONINTERACTIVE #:image image #:file path
                          #:save-transparent TRUE))
        ((or (gb-name-ends? path ".tif") (gb-name-ends? path ".tiff"))
         (file-tiff-export #:run-mode RUN-NONINTERACTIVE #:image image #:file path
                           #:include-thumbnail FALSE))
        (else (gimp-file-save RUN-NONINTERACTIVE image path))))

; blenvex on one layer.
(define (gb-blenvex image layer)
  (plug-in-blenvex #:run-mode RUN-NONINTERACTIVE #:image image #:drawables (vector layer)))

; The area metrivex's "area" procedure returns for one layer.
(define (gb-area image layer dpi scale)
  (car (area #:run-mode RUN-NONINTERACTIVE #:image image #:drawables (vector layer)
             #:dpi dpi #:scale scale)))
