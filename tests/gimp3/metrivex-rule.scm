; SPDX-License-Identifier: GPL-3.0-or-later
; plug-in-metrivex-area in the real GIMP 3: the cases of
; tests/gimp/metrivex-rule-cases.scm. Load after tests/gimp/lib.scm,
; tests/gimp/metrivex-expected.scm, metrivex-lib.scm and
; tests/gimp/metrivex-rule-cases.scm.
(t-plan rule-case-count)
(run-rule-cases)
