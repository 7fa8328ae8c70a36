; SPDX-License-Identifier: GPL-3.0-or-later
; The XCFs that blenvex-filter.scm saved with a live vex:blenvex filter,
; opened in a GIMP that does not have the operation: GIMP drops the filter
; and says so, and the layer keeps its own, unsmoothed pixels. The runner
; passes the case names in `live-names`.

(define (run-missing-case name)
  (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE (t-path (string-append name ".xcf")))))
         (layer (vector-ref (car (gimp-image-get-layers image)) 0))
         (own (string-append name "-missing-own.raw")))
    (t-expect-equal '(#()) (gimp-drawable-get-filters layer) "filters after opening without the module")
    (plug-in-test-raw-save #:run-mode RUN-NONINTERACTIVE #:image image
                           #:drawables (vector layer) #:path (t-path own))
    (t-defer "discarded" name (string-append name "-before.raw") own)))

(t-plan (length live-names))
(for-each (lambda (name) (t-case (string-append name "-without-module")
                                 (lambda () (run-missing-case name))))
          live-names)
