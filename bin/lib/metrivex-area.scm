; SPDX-License-Identifier: GPL-3.0-or-later
; Script-Fu half of bin/metrivex-area: one image file in, the areas that the
; metrivex plug-in's "area" procedure computes for it out, one per colour.
; Needs gimp-batch.scm loaded first.

; The whole image: all visible layers as one, no selection, each colour to
; count made the foreground in turn. "area" works on RGB and RGBA drawables,
; so grey and palette images are made RGB first; their colours stay the
; same. The file is loaded once whatever the number of colours; the result
; is the areas, blank-separated, in the order of COLOURS.
(define (mv-area in dpi scale colours)
  (let ((image (gb-load in)))
    (gb-with-image image
      (lambda ()
        (gb-set-stage "prepare")
        (if (not (= (gb-base-type image) RGB))
            (gimp-image-convert-rgb image))
        (let ((layer (car (gimp-image-merge-visible-layers image CLIP-TO-IMAGE))))
          (gimp-selection-none image)
          (gb-set-stage "measure")
          (gb-join
            (map (lambda (colour)
                   (gimp-context-set-foreground colour)
                   (number->string (gb-area image layer dpi scale)))
                 colours)))))))
