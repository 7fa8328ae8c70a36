; SPDX-License-Identifier: GPL-3.0-or-later
; What blenvex's GIMP 3 case files (blenvex.scm, the plug-in's;
; blenvex-filter.scm, the GEGL operation's) share: reading an input's name
; "PATTERN-WxH-LAYOUT" (the raw float file the runner makes), making an
; image from one, and saving a drawable's exact pixels, both through the
; test-only plug-in raw_pixels.
;
; Load after tests/gimp/lib.scm, before the case file.

(define (input-path name) (t-path (string-append name ".raw")))

(define (layer-type layout)
  (cond ((string=? layout "y") GRAY-IMAGE) ((string=? layout "ya") GRAYA-IMAGE)
        ((string=? layout "rgb") RGB-IMAGE) (else RGBA-IMAGE)))

(define (base-type layout)
  (if (or (string=? layout "y") (string=? layout "ya")) GRAY RGB))

; The layout part of an input name: what follows the last '-'.
(define (layout-of input)
  (let loop ((i (- (string-length input) 1)))
    (if (char=? (string-ref input i) #\-)
        (substring input (+ i 1) (string-length input))
        (loop (- i 1)))))

(define (raw-save image drawable file)
  (plug-in-test-raw-save #:run-mode RUN-NONINTERACTIVE #:image image
                         #:drawables (vector drawable) #:path (t-path file)))

; An image of the precision with one layer of the input's size filled from
; the input; answers (image layer).
(define (make-image precision input w h)
  (let* ((layout (layout-of input))
         (image (car (gimp-image-new-with-precision w h (base-type layout) precision)))
         (layer (car (gimp-layer-new image input w h (layer-type layout) 100 LAYER-MODE-NORMAL))))
    (gimp-image-insert-layer image layer 0 0)
    (plug-in-test-raw-load #:run-mode RUN-NONINTERACTIVE #:image image
                           #:drawables (vector layer) #:path (input-path input))
    (list image layer)))
