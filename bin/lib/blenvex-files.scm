; SPDX-License-Identifier: GPL-3.0-or-later
; Script-Fu half of bin/blenvex-files: one image file in, smoothed by the
; blenvex plug-in, saved to the given path in the format GIMP picks from its
; extension. Needs gimp-batch.scm loaded first.

; PNG export keeps the colour bytes of fully transparent pixels. Blenvex
; leaves those pixels alone, so with this a smoothed PNG differs from its
; input only where the filter changed something. The other fields are
; GIMP's own defaults. (GIMP 3 has no such defaults: gb-save asks for the
; same on each PNG.)
(if (not gb-gimp3) (file-png-set-defaults 0 9 1 0 0 1 1 1 1))

; Formats that hold only palette images (GIF) refuse RGB; the smoothed image
; has colours of its own, so it gets a new palette and is saved again.
(define (bx-save image layer out)
  (if (not (catch #f (gb-save image layer out) #t))
      (if (= (gb-base-type image) RGB)
          (begin
            (gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE
                                        256 FALSE FALSE "")
            (gb-save image layer out))
          (throw gb-why))))

; The image as one layer of the image's size. Merging gives the layer an
; alpha channel, which is removed again when no layer had one, so an opaque
; image stays opaque and one with alpha keeps it.
(define (bx-one-layer image)
  (let* ((layers (gb-layers image))
         (alpha (let any ((rest layers))
                  (and (pair? rest)
                       (or (= (car (gimp-drawable-has-alpha (car rest))) TRUE)
                           (any (cdr rest)))))))
    (if (= (length layers) 1)
        (begin
          (gimp-layer-resize-to-image-size (car layers))
          (car layers))
        (let ((layer (car (gimp-image-merge-visible-layers image CLIP-TO-IMAGE))))
          (if (not alpha) (gimp-layer-flatten layer))
          layer))))

(define (bx-smooth in out)
  (let ((image (gb-load in)))
    (gb-with-image image
      (lambda ()
        (gb-set-stage "prepare")
        ; Blenvex works on the bytes of a pixel: on a palette image those
        ; are indices, not colours.
        (if (= (gb-base-type image) INDEXED)
            (gimp-image-convert-rgb image))
        (let ((layer (bx-one-layer image)))
          (gb-set-stage "smooth")
          (gb-blenvex image layer)
          (gb-set-stage "save")
          (bx-save image layer out)
          "saved")))))
