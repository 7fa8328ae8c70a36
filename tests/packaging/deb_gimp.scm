; Cases run in GIMP with the plug-in path pointed at the plug-in folder of
; an unpacked package (deb_gimp_test.sh): both procedures are registered,
; and both programs, as packaged (stripped), run on an image.

(define (dg-new-image width height)
  (let* ((image (car (gimp-image-new width height RGB)))
         (layer (car (gimp-layer-new image width height RGB-IMAGE "base" 100 LAYER-MODE-NORMAL))))
    (gimp-image-insert-layer image layer 0 0)
    (list image layer)))

(define dg-cases
  (list
    (list "registered-area"
          (lambda ()
            (t-expect-equal '(1) (gimp-procedural-db-proc-exists "area")
                            "area in the procedure database")))
    (list "registered-blenvex"
          (lambda ()
            (t-expect-equal '(1) (gimp-procedural-db-proc-exists "gimp-plugin-blenvex")
                            "gimp-plugin-blenvex in the procedure database")))
    ; 1000 x 1000 pixels of the foreground colour at 300 dpi, 1:10000: a
    ; square of 1000/300 inch = 8.4667 cm on paper, 846.67 m on the ground,
    ; 716844 square metres.
    (list "area-runs"
          (lambda ()
            (let* ((made (dg-new-image 1000 1000)) (image (car made)) (layer (cadr made)))
              (gimp-context-set-foreground '(0 0 0))
              (gimp-drawable-fill layer FILL-FOREGROUND)
              (t-expect-equal '(716844) (area RUN-NONINTERACTIVE image layer 300 10000)
                              "area of a filled 1000x1000 image at 300 dpi, 1:10000"))))
    ; A flat image passes the filter unchanged: enough to show that the
    ; packaged program runs and reports success.
    (list "blenvex-runs"
          (lambda ()
            (let* ((made (dg-new-image 8 8)) (image (car made)) (layer (cadr made)))
              (gimp-context-set-foreground '(255 255 255))
              (gimp-drawable-fill layer FILL-FOREGROUND)
              (let ((before (t-drawable-pixels layer)))
                (t-expect-ok (lambda () (gimp-plugin-blenvex RUN-NONINTERACTIVE image layer))
                             "gimp-plugin-blenvex on a flat image")
                (t-expect-equal before (t-drawable-pixels layer)
                                "a flat image after gimp-plugin-blenvex")))))))

(t-run-table dg-cases (lambda (row) ((cadr row))))
