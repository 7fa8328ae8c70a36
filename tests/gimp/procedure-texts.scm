; SPDX-License-Identifier: GPL-3.0-or-later
; What GIMP's Procedure Browser shows for every procedure of both plug-ins:
; a blurb and a help text that say what the procedure does, none of them
; empty or a placeholder left for later. GIMP 2.10 answers with its
; procedural database; GIMP 3's Script-Fu has no such call, so there the
; test plug-in plug-in-test-proc-texts answers (label blurb help).

; blenvex's procedure has a name of its own in each host.
(define procedure-texts-procedures
  (list "area" "plug-in-metrivex-area"
        (if (= t-gimp-host 3) "plug-in-blenvex" "gimp_plugin_blenvex")))

; (blurb help) as GIMP holds them.
(define (procedure-texts-of name)
  (if (= t-gimp-host 3)
      (cdr (plug-in-test-proc-texts name))
      (let ((info (gimp-procedural-db-proc-info name)))
        (list (car info) (cadr info)))))

; Lower case, to find a placeholder however it is written.
(define (procedure-texts-lower text) (list->string (map char-downcase (string->list text))))

(define (procedure-texts-check name what text)
  (let ((lower (procedure-texts-lower text)))
    (t-expect (> (string-length text) 20)
              (string-append name "'s " what " is too short to say anything: " (t-show text)))
    (for-each (lambda (placeholder)
                (t-expect (not (t-contains? lower placeholder))
                          (string-append name "'s " what " is a placeholder: " (t-show text))))
              '("write me" "help.." "todo" "fixme"))))

(t-run-table
  (map (lambda (name) (list (string-append "procedure-texts-" name) name))
       procedure-texts-procedures)
  (lambda (row)
    (let* ((name (cadr row))
           (texts (t-expect-ok (lambda () (procedure-texts-of name))
                               (string-append "the texts of " name))))
      (procedure-texts-check name "blurb" (car texts))
      (procedure-texts-check name "help" (cadr texts))
      (t-expect (not (string=? (car texts) (cadr texts)))
                (string-append name "'s help only repeats its blurb")))))
