; SPDX-License-Identifier: GPL-3.0-or-later
; Cases run in GIMP with the plug-in path pointed at the plug-in folder of
; an unpacked package (deb_gimp_test.sh): both procedures are registered,
; and both programs, as packaged (stripped), run on an image. Each host's
; own names and call forms (t-gimp-host, from lib.scm): in GIMP 3 the
; filter is plug-in-blenvex, and image procedures take a vector of
; drawables.

(define dg-blenvex (if (= t-gimp-host 3) "plug-in-blenvex" "gimp-plugin-blenvex"))

(define (dg-exists? name)
  (let ((answer (car (if (= t-gimp-host 3)
                         (gimp-pdb-procedure-exists name)
                         (gimp-procedural-db-proc-exists name)))))
    (or (eq? answer #t) (equal? answer 1))))

(define (dg-new-image width height)
  (let* ((image (car (gimp-image-new width height RGB)))
         (layer (car (if (= t-gimp-host 3)
                         (gimp-layer-new image "base" width height RGB-IMAGE 100 LAYER-MODE-NORMAL)
                         (gimp-layer-new image width height RGB-IMAGE "base" 100 LAYER-MODE-NORMAL)))))
    (gimp-image-insert-layer image layer 0 0)
    (list image layer)))

(define (dg-area image layer dpi scale)
  (if (= t-gimp-host 3)
      (area RUN-NONINTERACTIVE image (vector layer) dpi scale)
      (area RUN-NONINTERACTIVE image layer dpi scale)))

(define (dg-blenvex-run image layer)
  (if (= t-gimp-host 3)
      (plug-in-blenvex RUN-NONINTERACTIVE image (vector layer))
      (gimp-plugin-blenvex RUN-NONINTERACTIVE image layer)))

(define dg-cases
  (list
    (list "registered-area"
          (lambda ()
            (t-expect (dg-exists? "area") "area in the procedure database")))
    (list "registered-blenvex"
          (lambda ()
            (t-expect (dg-exists? dg-blenvex)
                      (string-append dg-blenvex " in the procedure database"))))
    ; 1000 x 1000 pixels of the foreground colour at 300 dpi, 1:10000: a
    ; square of 1000/300 inch = 8.4667 cm on paper, 846.67 m on the ground,
    ; 716844 square metres.
    (list "area-runs"
          (lambda ()
            (let* ((made (dg-new-image 1000 1000)) (image (car made)) (layer (cadr made)))
              (gimp-context-set-foreground '(0 0 0))
              (gimp-drawable-fill layer FILL-FOREGROUND)
              (t-expect-equal '(716844) (dg-area image layer 300 10000)
                              "area of a filled 1000x1000 image at 300 dpi, 1:10000"))))
    ; A flat image passes the filter unchanged: enough to show that the
    ; packaged program runs and reports success.
    (list "blenvex-runs"
          (lambda ()
            (let* ((made (dg-new-image 8 8)) (image (car made)) (layer (cadr made)))
              (gimp-context-set-foreground '(255 255 255))
              (gimp-drawable-fill layer FILL-FOREGROUND)
              (let ((before (t-drawable-pixels layer)))
                (t-expect-ok (lambda () (dg-blenvex-run image layer))
                             (string-append dg-blenvex " on a flat image"))
                (t-expect-equal before (t-drawable-pixels layer)
                                (string-append "a flat image after " dg-blenvex))))))))

(t-run-table dg-cases (lambda (row) ((cadr row))))
