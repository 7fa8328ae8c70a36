; SPDX-License-Identifier: GPL-3.0-or-later
; metrivex's dialog in the real GIMP 2.10: the cases are those of
; metrivex-dialog-cases.scm; this host's record of the values stands in the
; PDB's data, in the machine's byte order (host.scm), so Close's store is
; read back and compared byte for byte.
;
; Load after lib.scm, host.scm, metrivex-expected.scm and metrivex-lib.scm,
; before metrivex-dialog-cases.scm.

(define (saved-values-case name dpi scale what)
  (t-case name (lambda () (expect-record (record-bytes dpi scale)
                                         (string-append "record " what)))))

(t-plan 21)
