; SPDX-License-Identifier: GPL-3.0-or-later
; metrivex's dialog in the real GIMP 3, run from a batch under a virtual
; screen while metrivex-dialog.sh drives the window: the interactive call
; blocks until the dialog is closed, then the cases here judge what the
; driver saw (deferred CHECK lines: screenshots read back, steps it noted)
; and what the run left behind (its result, and a following last-values
; run, which must use the values typed into the dialog).
;
; Load after tests/gimp/lib.scm, tests/gimp/metrivex-expected.scm and
; metrivex-lib.scm. The driver types 1 into the scale entry and presses
; Close, so the figures the cases expect are those of the million-pixel
; image at dpi 300 and scale 10000 when the dialog opens (nothing is stored
; yet) and scale 1 after typing.

(make-million!)
(t-plan 6)
(t-case "interactive-run-returns-minus-1"
        (lambda ()
          (t-expect-equal -1 (area-call RUN-INTERACTIVE million-image million-layer 0 0)
                          "interactive area")))
(t-case "dialog-window-appeared" (lambda () (t-defer "step" "window")))
(t-case "readout-when-opened" (lambda () (t-defer "readout" "opened.png" 1000000 300 10000)))
(t-case "readout-after-typing-scale-1" (lambda () (t-defer "readout" "typed.png" 1000000 300 1)))
(t-case "close-button-ends-dialog" (lambda () (t-defer "step" "closed")))
(t-case "last-values-after-dialog-uses-typed-values"
        (lambda ()
          (expect-area (expected-areas 300 1 1000000)
                       (area-call RUN-WITH-LAST-VALS million-image million-layer 0 0)
                       "last values")))
(gimp-image-delete million-image)
