; SPDX-License-Identifier: GPL-3.0-or-later
; metrivex's dialog in the real GIMP 3: the cases are those of
; tests/gimp/metrivex-dialog-cases.scm. What Close stores is judged by the
; last-values runs that follow it, so no case reads the stored values here.
;
; Load after tests/gimp/lib.scm, tests/gimp/metrivex-expected.scm and
; metrivex-lib.scm, before tests/gimp/metrivex-dialog-cases.scm.

(define (saved-values-case name dpi scale what) #t)

(t-plan 19)
