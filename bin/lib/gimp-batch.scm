; SPDX-License-Identifier: GPL-3.0-or-later
; Script-Fu half of the batch commands' GIMP route (batch_engine/pool.cc,
; which builds it into a worker's script): runs a worker's list of jobs in
; one gimp-console process and reports each on its own line through
; gimp-message, which batch mode prints on stderr as
;   script-fu-Warning: @@gb begin INDEX
;   script-fu-Warning: @@gb ok INDEX RESULT
;   script-fu-Warning: @@gb error INDEX STAGE MESSAGE
;   script-fu-Warning: @@gb end
; Jobs are named by their index only: file names never travel back through
; this text, so what a name contains cannot confuse the reader.
; Every job runs inside `catch`, so a file that fails to load or save, or a
; plug-in that fails, is reported and the worker goes on to the next file.
;
; The same file serves GIMP 2.10 and GIMP 3. The few calls whose form
; differs between the two are made through helpers that gimp2-calls.scm and
; gimp3-calls.scm define each in its own host's form; the worker's script
; holds the one for the GIMP it runs after this file.

(define gb-why "")      ; message of the last error, for the report
(define gb-stage "")    ; what the current job was doing: load, save, ...
(define gb-hooked #f)   ; set while the hook itself runs, see below

(define (gb-text x)
  (if (string? x)
      x
      (let ((port (open-output-string)))
        (write x port)
        (get-output-string port))))

(define (gb-join words)
  (if (null? words)
      ""
      (let loop ((acc (car words)) (rest (cdr words)))
        (if (null? rest)
            acc
            (loop (string-append acc " " (car rest)) (cdr rest))))))

(define (gb-one-line text)
  (list->string
    (map (lambda (c) (if (or (char=? c #\newline) (char=? c #\return)) #\space c))
         (string->list text))))

; The error hook Script-Fu calls on every error keeps the message (catch
; itself drops it), then does what the hook before it did, which hands the
; error to the innermost catch. An error while keeping the message would
; call the hook again; the flag makes that second call go straight on.
(define gb-old-hook *error-hook*)
(set! *error-hook*
  (lambda args
    (if (not gb-hooked)
        (begin
          (set! gb-hooked #t)
          (set! gb-why (gb-one-line (gb-join (map gb-text args))))
          (set! gb-hooked #f)))
    (apply gb-old-hook args)))

(define (gb-say . parts)
  (gimp-message (gb-one-line (apply string-append "@@gb " parts))))

(define (gb-set-stage name) (set! gb-stage name))

; Runs (thunk) for job INDEX and reports what it returned or why it failed.
(define (gb-job index thunk)
  (set! gb-why "")
  (set! gb-stage "run")
  (set! gb-hooked #f)
  (gb-say "begin " (number->string index))
  (let ((outcome (catch #f (list (thunk)))))
    (if outcome
        (gb-say "ok " (number->string index) " " (gb-text (car outcome)))
        (gb-say "error " (number->string index) " " gb-stage " " gb-why))))

; Runs (thunk) and deletes IMAGE afterwards, also when thunk fails, so a
; long list of files does not pile up images in the worker.
(define (gb-with-image image thunk)
  (let ((outcome (catch #f (list (thunk)))))
    (let ((why gb-why))
      (catch #f (gimp-image-delete image))
      (set! gb-why why)
      (if outcome (car outcome) (throw why)))))

; Loads a file as a new image with its undo history off: the workers never
; undo, and the history would only cost memory and time.
(define (gb-load path)
  (gb-set-stage "load")
  (let ((image (gb-file-load path)))
    (gimp-image-undo-disable image)
    image))

; Whether PATH ends in ENDING (lower case), in any case.
(define (gb-name-ends? path ending)
  (let ((n (string-length path)) (k (string-length ending)))
    (and (> n k)
         (equal? (map char-downcase (string->list (substring path (- n k) n)))
                 (string->list ending)))))
