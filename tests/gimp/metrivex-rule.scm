; SPDX-License-Identifier: GPL-3.0-or-later
; plug-in-metrivex-area in the real GIMP 2.10: the cases of
; metrivex-rule-cases.scm. Load after lib.scm, host.scm,
; metrivex-expected.scm, metrivex-lib.scm and metrivex-rule-cases.scm.
(t-plan rule-case-count)
(run-rule-cases)
