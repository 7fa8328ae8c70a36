; SPDX-License-Identifier: GPL-3.0-or-later
; Script-Fu side of the README test. readme.awk turns every top-level form
; of the README's ```scheme blocks into a call of readme-case with the form
; quoted; each prints one PASS or FAIL line for harness.sh to judge. Forms
; are evaluated in the global environment, one after the other, and the
; images they make are kept, so that what a form defines or builds holds for
; the forms after it, as in GIMP's Script-Fu console. (lib.scm's t-case
; would delete a case's images when it ends.)

(define (readme-eval form) (eval form (interaction-environment)))

; kind 'run: the form must succeed; 'value: it must give a value equal? to
; `expected`; 'error: it must fail with a message containing `expected`.
(define (readme-case name kind expected form)
  (let* ((outcome (t-try (lambda () (readme-eval form))))
         (ok (t-ok? outcome))
         (result (cadr outcome)))
    (cond ((eq? kind 'error)
           (cond (ok (t-fail name (string-append "expected the error \"" expected
                                                 "\", got the value " (t-show result))))
                 ((t-contains? result expected) (t-pass name))
                 (else (t-fail name (string-append "expected the error \"" expected
                                                   "\", got: " result)))))
          ((not ok) (t-fail name (string-append "the call failed: " result)))
          ((or (eq? kind 'run) (equal? expected result)) (t-pass name))
          (else (t-fail name (string-append "expected " (t-show expected)
                                            ", got " (t-show result)))))))
