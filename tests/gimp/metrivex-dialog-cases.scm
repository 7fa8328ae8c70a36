; SPDX-License-Identifier: GPL-3.0-or-later
; metrivex's dialog cases as both hosts run them, from a batch under a
; virtual screen while metrivex-dialog.sh drives the window: the interactive
; call blocks until the dialog is closed, then the cases here judge what the
; driver saw (deferred CHECK lines: screenshots read back, steps it noted)
; and what the run left behind (its result, the values stored where the
; host keeps them, a following last-values run, which must use the values
; typed into the dialog).
;
; The driver types 1 into the scale entry and presses Close, so the figures
; the cases expect are those of the million-pixel image at dpi 300 and
; scale 10000 when the dialog opens (nothing is stored yet) and scale 1
; after typing. A second interactive run then opens the dialog on the
; regions image (below) with those values; the driver reads the region
; count, presses "From image", reads the area at the image's 600 dpi and
; presses Close, which keeps 600.
;
; What differs between the hosts comes from the host's metrivex-lib.scm
; (area-call, plain-image, make-million!) and metrivex-dialog.scm:
;   (near-fg)                    a colour within 5 of fg, one or two 8-bit steps
;   (rule-call ...)              plug-in-metrivex-area's call
;   (saved-values-case name dpi scale what)  a case that the dialog's Close
;                                stored dpi and scale, where the host's
;                                store can be read back from Script-Fu
;
; Load after tests/gimp/lib.scm, tests/gimp/metrivex-expected.scm, the
; host's metrivex-lib.scm and the host's metrivex-dialog.scm.

; A case that the interactive call on image and layer returns -1, once the
; dialog it opened is closed.
(define (interactive-run-case name image layer)
  (t-case name (lambda ()
                 (t-expect-equal -1 (area-call RUN-INTERACTIVE image layer 0 0)
                                 "interactive area"))))

; Cases whose verdict is the driver's: each (name kind arg ...) is deferred
; to the runner's check_KIND with the args.
(define (driver-cases table)
  (for-each (lambda (c) (t-case (car c) (lambda () (apply t-defer (cdr c))))) table))

; A case that a last-values run on image and layer, counting count pixels,
; answers the area at dpi and scale.
(define (last-values-case name image layer dpi scale count)
  (t-case name (lambda ()
                 (expect-area (expected-areas dpi scale count)
                              (area-call RUN-WITH-LAST-VALS image layer 0 0)
                              "last values"))))

(make-million!)
(interactive-run-case "interactive-run-returns-minus-1" million-image million-layer)
(driver-cases '(("dialog-window-appeared" "step" "window")
                ("readout-when-opened" "readout" "opened.png" 1000000 300 10000)
                ("regions-when-opened" "regions" "opened.png" 1)
                ("readout-after-typing-scale-1" "readout" "typed.png" 1000000 300 1)
                ("close-button-ends-dialog" "step" "closed")))
(saved-values-case "close-saves-typed-values" 300 1 "after the dialog")
(last-values-case "last-values-after-dialog-uses-typed-values" million-image million-layer
                  300 1 1000000)
(gimp-image-delete million-image)

; --- the region count and "From image" -----------------------------------------
;
; A 300x200 image of `other` with 2809 pixels of the colour in 13 regions:
; blocks of 40x30 at (10, 10), 50x20 at (100, 50) and 20x20 at (200, 120);
; two 10x10 blocks at (250, 10) and (260, 20), one region through their
; touching corners; eight single pixels at y 180, x 100, 102, ... 114; one
; stray pixel at (5, 190). Beside them a block of 20x10 at (150, 120) of
; near-fg, a colour within 5 of the counted one (metrivex-lib.scm), which
; counts only with a tolerance. Its resolution is what a PNG stores for 600
; dpi (23622 pixels per metre, 599.9988 dpi), which "From image" takes as
; 600. At scale 1 the area is 2809 x (2.54 / dpi)^2 x 100 mm^2: 20.136 at
; 300 dpi, 5.034 at 600. After "From image" the driver types 5 into
; Tolerance (the near block counts: 3009 pixels, 14 regions), then 2 into
; Smallest region (the nine single pixels drop: 3000 pixels, 5 regions),
; and Close keeps both.

(define regions-image #f)
(define regions-layer #f)
(let ((made (plain-image 300 200 RGB-IMAGE)))
  (set! regions-image (car made))
  (set! regions-layer (cadr made))
  (for-each (lambda (b) (apply fill-block! regions-image regions-layer (append b (list fg))))
            '((10 10 40 30) (100 50 50 20) (200 120 20 20) (250 10 10 10) (260 20 10 10)
              (100 180 1 1) (102 180 1 1) (104 180 1 1) (106 180 1 1)
              (108 180 1 1) (110 180 1 1) (112 180 1 1) (114 180 1 1) (5 190 1 1)))
  (fill-block! regions-image regions-layer 150 120 20 10 near-fg)
  (gimp-image-set-resolution regions-image 599.9988 599.9988)
  (gimp-context-set-foreground fg))

(interactive-run-case "second-interactive-run-returns-minus-1" regions-image regions-layer)
(driver-cases '(("second-dialog-window-appeared" "step" "window2")
                ("regions-of-the-map" "regions" "regions.png" 13)
                ("readout-before-from-image" "readout" "regions.png" 2809 300 1)
                ("readout-after-from-image" "readout" "fromimage.png" 2809 600 1)
                ("readout-after-tolerance-5" "readout" "tolerance.png" 3009 600 1)
                ("regions-after-tolerance-5" "regions" "tolerance.png" 14)
                ("readout-after-smallest-region-2" "readout" "smallest.png" 3000 600 1)
                ("regions-after-smallest-region-2" "regions" "smallest.png" 5)
                ("second-close-button-ends-dialog" "step" "closed2")))
(saved-values-case "close-after-from-image-saves-the-image-dpi" 600 1 "after the second dialog")
(last-values-case "last-values-after-from-image-use-the-image-dpi" regions-image regions-layer
                  600 1 2809)
; The rule the dialog closed with is plug-in-metrivex-area's last values.
(t-case "rule-last-values-after-dialog-use-its-tolerance-and-smallest-region"
        (lambda ()
          (let ((got (rule-call RUN-WITH-LAST-VALS regions-image regions-layer 1 1 0.0 1)))
            (t-expect-equal 3000 (cadr got) "pixels")
            (t-expect-equal 5 (caddr got) "regions"))))
(gimp-image-delete regions-image)
