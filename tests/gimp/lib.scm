; SPDX-License-Identifier: GPL-3.0-or-later
; Script-Fu helpers for test cases run in the real GIMP by harness.sh.
;
; A case file defines a table of cases and runs each with `t-case`. Every
; case prints exactly one line through gimp-message (shown on stderr as
; "script-fu-Warning: ..."), which the harness reads:
;   PLAN n                     n cases follow (printed by `t-plan`)
;   PASS name
;   FAIL name: why
;   CHECK name kind args...    the case made files for the harness to judge
;                              after GIMP has quit; it calls the shell function
;                              check_<kind> with args (paths relative to the
;                              work directory) and turns that into PASS or FAIL
; A case fails when a check inside it fails (`t-expect`, `t-expect-equal`,
; ...) or when anything in it raises a Script-Fu error, including a failed
; procedure call; the other cases still run. Images a case creates are
; deleted when it ends, whatever its outcome.
;
; The harness defines `t-work-dir` (a directory for files) before loading
; this file.
;
; The same helpers run in GIMP 2.10 and GIMP 3.0; where the two hosts' calls
; differ (image list, PNG load and save, the active drawable, pixel reads)
; the helper asks `t-gimp-host`, 2 or 3, found from the procedures the host
; has. Cases that call a plug-in use the host's own call form.

(define t-gimp-host (if (defined? 'gimp-get-images) 3 2))

(define (t-show x)
  (let ((port (open-output-string)))
    (write x port)
    (get-output-string port)))

; One-line text: the harness reads one line per case.
(define (t-one-line text)
  (list->string
    (map (lambda (c) (if (or (char=? c #\newline) (char=? c #\return)) #\space c))
         (string->list text))))

(define (t--join words)
  (if (null? words)
      ""
      (let loop ((rest (cdr words)) (acc (car words)))
        (if (null? rest) acc (loop (cdr rest) (string-append acc " " (car rest)))))))

(define (t--text x) (if (string? x) x (t-show x)))

(define (t-path name) (string-append t-work-dir "/" name))

(define (t-plan n) (gimp-message (string-append "PLAN " (number->string n))))
(define (t-pass name) (gimp-message (string-append "PASS " name)))
(define (t-fail name why) (gimp-message (t-one-line (string-append "FAIL " name ": " why))))

; The text of a Script-Fu error, as handed to *error-hook*: the message and
; its irritants.
(define (t--error-text args)
  (if (null? args)
      "error"
      (t--join (map t--text args))))

; Runs (thunk) and returns (ok value), or (error "message") if it raised an
; error. Procedure calls that fail raise errors whose message says why, for
; instance "Procedure execution of NAME failed on invalid input arguments"
; for a calling error.
(define (t-try thunk)
  (let ((old-hook *error-hook*))
    (let ((outcome
            (call/cc
              (lambda (k)
                (set! *error-hook* (lambda args (k (list 'error (t--error-text args)))))
                (list 'ok (thunk))))))
      (set! *error-hook* old-hook)
      outcome)))

(define (t-ok? outcome) (eq? (car outcome) 'ok))

; Substring search, for checking error messages.
(define (t-contains? text part)
  (let ((n (string-length text)) (m (string-length part)))
    (let loop ((i 0))
      (cond ((> (+ i m) n) #f)
            ((string=? (substring text i (+ i m)) part) #t)
            (else (loop (+ i 1)))))))

; --- checks inside a case ------------------------------------------------

(define t--escape #f)

; Ends the current case as failed.
(define (t-fail-now why) (t--escape (list 'fail why)))

(define (t-expect ok why) (if (not ok) (t-fail-now why)))

(define (t-expect-equal expected actual what)
  (if (not (equal? expected actual))
      (t-fail-now (string-append what ": expected " (t-show expected)
                                 ", got " (t-show actual)))))

; Runs (thunk), which must succeed; returns its value.
(define (t-expect-ok thunk what)
  (let ((outcome (t-try thunk)))
    (if (t-ok? outcome)
        (cadr outcome)
        (t-fail-now (string-append what ": " (cadr outcome))))))

; Runs (thunk), which must fail; returns the error message.
(define (t-expect-error thunk what)
  (let ((outcome (t-try thunk)))
    (if (t-ok? outcome)
        (t-fail-now (string-append what ": expected an error, got "
                                   (t-show (cadr outcome))))
        (cadr outcome))))

; Runs (thunk), which must fail with a calling error (the status a plug-in
; returns for a call it refuses).
(define (t-expect-calling-error thunk what)
  (let ((message (t-expect-error thunk what)))
    (t-expect (t-contains? message "invalid input arguments")
              (string-append what ": expected a calling error, got: " message))
    message))

; The value a case returns to have the harness judge files after GIMP quits:
; (t-defer "kind" arg ...) prints "CHECK name kind arg ...".
(define (t-defer kind . args) (list 't--deferred kind (map t--text args)))
(define (t--deferred? v) (and (pair? v) (eq? (car v) 't--deferred)))

; --- running cases -------------------------------------------------------

; 2.10 answers (count #(ids)), 3.0 (#(ids)).
(define (t-image-ids)
  (if (= t-gimp-host 3)
      (vector->list (car (gimp-get-images)))
      (vector->list (cadr (gimp-image-list)))))

; Images that outlive the case that made them (see t-cached-png).
(define t--kept-images '())

(define (t--delete-images-not-in before)
  (for-each (lambda (id)
              (if (not (or (memv id before) (memv id t--kept-images)))
                  (t-try (lambda () (gimp-image-delete id)))))
            (t-image-ids)))

; Runs one case: (thunk) performs it; its value is ignored unless it is a
; t-defer record. Prints the case's one line.
(define (t-case name thunk)
  (let* ((before (t-image-ids))
         (old-hook *error-hook*)
         (outcome
           (call/cc
             (lambda (k)
               (set! t--escape k)
               (set! *error-hook* (lambda args (k (list 'error (t--error-text args)))))
               (list 'ok (thunk))))))
    (set! *error-hook* old-hook)
    (set! t--escape #f)
    (t--delete-images-not-in before)
    (cond ((and (t-ok? outcome) (t--deferred? (cadr outcome)))
           (let ((d (cadr outcome)))
             (gimp-message (t-one-line (t--join (append (list "CHECK" name (cadr d))
                                                        (caddr d)))))))
          ((t-ok? outcome) (t-pass name))
          (else (t-fail name (cadr outcome))))))

; Runs (t-case (car c) (lambda () (run c))) for every case c of a table
; whose rows start with the case name, after printing the plan.
(define (t-run-table table run)
  (t-plan (length table))
  (for-each (lambda (row) (t-case (car row) (lambda () (run row)))) table))

; --- images --------------------------------------------------------------

(define (t-load-png path)
  (if (= t-gimp-host 3)
      (car (gimp-file-load RUN-NONINTERACTIVE path))
      (car (file-png-load RUN-NONINTERACTIVE path path))))

; Starting a file plug-in costs the host about half a second, duplicating an
; image a few milliseconds. t-cached-png loads each file once and keeps the
; image for the rest of the run; t-png-copy gives a case its own duplicate
; of it, which the case may change freely.
(define t--png-cache '())

(define (t-cached-png path)
  (let ((hit (assoc path t--png-cache)))
    (if hit
        (cdr hit)
        (let ((image (t-load-png path)))
          (gimp-image-clean-all image)
          (set! t--kept-images (cons image t--kept-images))
          (set! t--png-cache (cons (cons path image) t--png-cache))
          image))))

(define (t-png-copy path) (car (gimp-image-duplicate (t-cached-png path))))

; Deletes the images t-cached-png kept; call it after the last case.
(define (t-release-cached)
  (for-each (lambda (id) (t-try (lambda () (gimp-image-delete id)))) t--kept-images)
  (set! t--kept-images '())
  (set! t--png-cache '()))

; Saves a drawable as PNG exactly: no gamma, no offsets, the colour bytes of
; fully transparent pixels kept. GIMP 3.0 exports whole images, so there
; the drawable is copied alone into an image of its own size, type and
; precision first; its PNG export takes its options by name.
; 2.10's reader refuses the "#:name" of a named argument, so 3.0's call is
; read from text, on 3.0 only.
(define t--png-export
  (if (= t-gimp-host 3)
      (eval (read (open-input-string
                    "(lambda (image path)
                       (file-png-export #:run-mode RUN-NONINTERACTIVE #:image image
                                        #:file path #:save-transparent TRUE))")))
      #f))

(define (t-save-png image drawable path)
  (if (= t-gimp-host 3)
      (let* ((w (car (gimp-drawable-get-width drawable)))
             (h (car (gimp-drawable-get-height drawable)))
             (single (car (gimp-image-new-with-precision
                            w h (car (gimp-image-get-base-type image))
                            (car (gimp-image-get-precision image)))))
             (copy (car (gimp-layer-new-from-drawable drawable single))))
        (gimp-image-insert-layer single copy 0 0)
        (gimp-layer-set-offsets copy 0 0)
        (let ((outcome (t-try (lambda () (t--png-export single path)))))
          (gimp-image-delete single)
          (if (not (t-ok? outcome)) (error (cadr outcome)))
          '(#t)))
      (file-png-save2 RUN-NONINTERACTIVE image drawable path path 0 9 0 0 0 0 0 0 1)))

; The drawable a user would act on: 2.10's active drawable, 3.0's first
; selected drawable (the first layer when none is selected).
(define (t-active-drawable image)
  (if (= t-gimp-host 3)
      (let ((selected (car (gimp-image-get-selected-drawables image))))
        (if (> (vector-length selected) 0)
            (vector-ref selected 0)
            (vector-ref (car (gimp-image-get-layers image)) 0)))
      (car (gimp-image-get-active-drawable image))))

; Every pixel of a drawable, row by row: a host-side snapshot for comparing
; small drawables of any type (indexed ones too) before and after a call.
; 2.10 gives each pixel's bytes as a vector; 3.0 gives its colour as the
; list of channel values Script-Fu makes of it (0-255), so at higher
; precisions a 3.0 snapshot shows only changes of at least one 8-bit step.
(define (t-drawable-width drawable)
  (car (if (= t-gimp-host 3) (gimp-drawable-get-width drawable) (gimp-drawable-width drawable))))
(define (t-drawable-height drawable)
  (car (if (= t-gimp-host 3) (gimp-drawable-get-height drawable) (gimp-drawable-height drawable))))

(define (t--pixel drawable x y)
  (let ((answer (gimp-drawable-get-pixel drawable x y)))
    (if (= t-gimp-host 3) (car answer) (cadr answer))))

(define (t-drawable-pixels drawable)
  (let ((w (t-drawable-width drawable))
        (h (t-drawable-height drawable)))
    (let yloop ((y (- h 1)) (acc '()))
      (if (< y 0)
          acc
          (yloop (- y 1)
                 (let xloop ((x (- w 1)) (acc acc))
                   (if (< x 0)
                       acc
                       (xloop (- x 1)
                              (cons (t--pixel drawable x y) acc)))))))))
