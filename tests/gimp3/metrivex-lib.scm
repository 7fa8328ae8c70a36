; SPDX-License-Identifier: GPL-3.0-or-later
; Shared by metrivex's GIMP 3 case files (metrivex.scm and
; metrivex-session2.scm, the batch cases; metrivex-dialog.scm, the dialog
; run): the call of "area" in GIMP 3's form, image fixtures in any
; precision, and the settings parasite.
;
; Load after tests/gimp/lib.scm and tests/gimp/metrivex-expected.scm.

; (area RUN-NONINTERACTIVE image #(drawable) dpi scale) answers (area); any
; failure fails the case.
(define (area-call mode image drawable dpi scale)
  (car (t-expect-ok (lambda () (area mode image (vector drawable) dpi scale)) "area")))

; --- colours -------------------------------------------------------------------
;
; Colours are given as CSS strings, which GIMP 3 keeps in full precision.
; fg-close differs from fg in red by a tenth of a per cent: the same 8-bit
; value (128), linear or not, but a different value in every higher
; precision. fg-off is one 8-bit step away in blue, linear or not.

(define fg "rgb(50.1%,20%,30%)")
(define fg-close "rgb(50.2%,20%,30%)")
(define fg-off "rgb(50.1%,20%,31%)")
(define other "rgb(7%,39%,90%)")
(define near-fg fg-off)  ; two 8-bit steps from fg: within 5 of it
(define (with-alpha colour a)   ; "rgb(...)" -> "rgba(..., a)"
  (string-append "rgba" (substring colour 3 (- (string-length colour) 1)) "," a ")"))

(define (no-feather!)
  (gimp-context-set-antialias FALSE)
  (gimp-context-set-feather FALSE))

; An image of w x h in the given precision with one layer of the given type
; filled with `other`.
(define (new-image w h type precision)
  (let* ((image (car (gimp-image-new-with-precision w h RGB precision)))
         (layer (car (gimp-layer-new image "paint" w h type 100 LAYER-MODE-NORMAL))))
    (gimp-image-insert-layer image layer 0 0)
    (gimp-context-set-background other)
    (gimp-drawable-fill layer FILL-BACKGROUND)
    (list image layer)))

; In 32-bit integer, float and double images GIMP's edit-fill and
; set-pixel, and gimp-drawable-fill on a layer with alpha, land a few units
; in the last place away from the colour's own value in the layer's format;
; gimp-drawable-fill on an RGB layer stores exactly what the context's
; colour converts to, and adding an alpha channel or applying a black mask
; leaves the colour channels as they are. Cases that need a colour exactly
; in any precision build their layers that way. (metrivex counts float and
; double pixels within 2^-20 of the foreground, so the few units do not
; matter there; they do in 32-bit integer.)
(define (fill-exactly! layer colour)
  (gimp-context-set-foreground colour)
  (gimp-drawable-fill layer FILL-FOREGROUND))

(define (add-layer! image type)
  (let* ((w (car (gimp-image-get-width image))) (h (car (gimp-image-get-height image)))
         (layer (car (gimp-layer-new image "more" w h type 100 LAYER-MODE-NORMAL))))
    (gimp-image-insert-layer image layer 0 0)
    layer))

; A new layer of the image's size and the given type, all of colour.
(define (exact-layer! image type colour)
  (let ((layer (add-layer! image RGB-IMAGE)))
    (fill-exactly! layer colour)
    (if (= type RGBA-IMAGE) (gimp-layer-add-alpha layer))
    layer))

; Makes every pixel of an RGBA layer fully transparent, its colour kept.
(define (clear-alpha! layer)
  (gimp-layer-add-mask layer (car (gimp-layer-create-mask layer ADD-MASK-BLACK)))
  (gimp-layer-remove-mask layer MASK-APPLY))

; Fills the rectangle x y w h of the layer (still at the image origin) with
; colour through the selection, as a user paints: exact in 8 and 16 bits
; only.
(define (fill-block! image layer x y w h colour)
  (no-feather!)
  (gimp-image-select-rectangle image CHANNEL-OP-REPLACE x y w h)
  (gimp-context-set-foreground colour)
  (gimp-drawable-edit-fill layer FILL-FOREGROUND)
  (gimp-selection-none image))

(define (selection image) (car (gimp-image-get-selection image)))

; The value Script-Fu reads back for a pixel: its channels as 0-255.
(define (pixel-of drawable x y) (car (gimp-drawable-get-pixel drawable x y)))

; Sets one pixel of the selection to `grey` (a 0-255 list) and checks that
; the host holds a partly selected value there: read back, it is neither 0
; nor 255.
(define (put-mask-pixel! image x y grey)
  (gimp-drawable-set-pixel (selection image) x y grey)
  (let ((v (car (pixel-of (selection image) x y))))
    (t-expect (and (> v 0) (< v 255))
              (string-append "fixture: mask value at " (t-show (list x y)) " reads back as "
                             (t-show v) ", not a partial one"))))

; What tests/gimp/metrivex-cases.scm asks of the host: an 8-bit image, the
; drawable argument (a vector of drawables), a selection value, the stored
; settings.
(define (plain-image w h type) (new-image w h type PRECISION-U8-NON-LINEAR))
(define (drawables-of d) (vector d))
(define (selection-value sel x y) (car (pixel-of sel x y)))
(define (stored-settings) (stored-parasite))

; --- the figures: 1,000,000 pixels ----------------------------------------
;
; A 1200x1100 image, 8-bit, with a 1000x1000 block of the foreground colour
; at (150, 70), off the tile grid, and no selection.

(define million-image #f)
(define million-layer #f)

(define (make-million!)
  (let ((made (new-image 1200 1100 RGB-IMAGE PRECISION-U8-NON-LINEAR)))
    (set! million-image (car made))
    (set! million-layer (cadr made))
    (fill-block! million-image million-layer 150 70 1000 1000 fg)
    (gimp-context-set-foreground fg)))

; --- the settings parasite ---------------------------------------------------

(define settings-parasite "metrivex-area-settings")

(define (stored-parasite)
  (let ((outcome (t-try (lambda () (gimp-get-parasite settings-parasite)))))
    (if (t-ok? outcome) (car (cadr outcome)) 'none)))

; Script-Fu hands parasite data over as a string, so only records without
; a 0 byte can be placed from here.
(define (store-parasite! data)
  (gimp-attach-parasite (list settings-parasite 1 data)))  ; 1: persistent

; --- plug-in-metrivex-area (tests/gimp/metrivex-rule-cases.scm) ----------------------

; (plug-in-metrivex-area mode image #(drawable) ...) answers (area pixels
; regions); any failure fails the case.
(define (rule-call-raw mode image drawable dpi scale tolerance min-region)
  (plug-in-metrivex-area mode image (vector drawable) dpi scale tolerance min-region))
(define (rule-call mode image drawable dpi scale tolerance min-region)
  (t-expect-ok (lambda () (rule-call-raw mode image drawable dpi scale tolerance min-region))
               "plug-in-metrivex-area"))

; A bad argument: outside the range the procedure declares for it, which
; Script-Fu holds the call to before it reaches GIMP (other callers get
; GIMP's calling error for it, and the plug-in checks again).
(define (rule-expect-refusal thunk)
  (let ((message (t-expect-error thunk "plug-in-metrivex-area")))
    (t-expect (or (t-contains? message "out of range") (t-contains? message "invalid input arguments"))
              (string-append "expected a refusal of the argument, got: " message))))

; An image of w x h, 8 or ('u16) 16 bits a channel, non-linear.
(define (rule-image w h depth)
  (new-image w h RGB-IMAGE (if (eq? depth 'u16) PRECISION-U16-NON-LINEAR PRECISION-U8-NON-LINEAR)))
