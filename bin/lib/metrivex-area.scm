; SPDX-License-Identifier: GPL-3.0-or-later
; Script-Fu half of bin/metrivex-area: one image file in, the area that the
; metrivex plug-in's "area" procedure computes for it out. Needs
; gimp-batch.scm loaded first.

; The whole image: all visible layers as one, no selection, the colour to
; count as the foreground. "area" works on RGB and RGBA drawables, so grey
; and palette images are made RGB first; their colours stay the same.
(define (mv-area in dpi scale colour)
  (let ((image (gb-load in)))
    (gb-with-image image
      (lambda ()
        (gb-set-stage "prepare")
        (if (not (= (gb-base-type image) RGB))
            (gimp-image-convert-rgb image))
        (let ((layer (car (gimp-image-merge-visible-layers image CLIP-TO-IMAGE))))
          (gimp-selection-none image)
          (gimp-context-set-foreground colour)
          (gb-set-stage "measure")
          (gb-area image layer dpi scale))))))
