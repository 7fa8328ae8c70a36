; SPDX-License-Identifier: GPL-3.0-or-later
; metrivex in the real GIMP 3, second session with the profile of the first
; (metrivex.scm): GIMP was quit and started again, and a last-values run
; must still use the dpi and scale of the first session's last successful
; run, 400 and 25000, not GIMP's own last values nor the call's arguments.

(make-million!)
(t-plan 2)
(t-case "last-values-survive-a-restart"
        (lambda ()
          (expect-million-area 400 25000 RUN-WITH-LAST-VALS 77 77 "last values")))
(t-case "last-values-after-restart-then-non-interactive"
        (lambda ()
          (expect-million-area 300 1 RUN-NONINTERACTIVE 300 1 "non-interactive")
          (expect-million-area 300 1 RUN-WITH-LAST-VALS 77 77 "last values")))
(gimp-image-delete million-image)
