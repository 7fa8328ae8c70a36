#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Shows that the real-GIMP test machinery fails when it should: the checkers
# on files that are wrong, the judge on logs with each sign of trouble, and
# the harness with lib.scm in a real batch GIMP on cases that fail in each
# way a case can. It runs in whichever GIMP the harness picks (2.10 or 3.0,
# see harness.sh); the judge's made-up logs cover both hosts' output.
#   selftest.sh PNG_TOOL BLENVEX_CHECK
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=harness.sh
source "$here/harness.sh"
harness_args "PNG_TOOL BLENVEX_CHECK" "$@"
png_tool="${H_ARGS[0]}" checker="${H_ARGS[1]}"

harness_init || exit 1
unset DISPLAY

# expect NAME WANT-STATUS COMMAND...: WANT-STATUS is 0 (must succeed) or
# nonzero (must fail).
expect() {
  local name="$1" want="$2"; shift 2
  local out rc
  out="$("$@" 2>&1)"; rc=$?
  if { [ "$want" = 0 ] && [ "$rc" -eq 0 ]; } || { [ "$want" != 0 ] && [ "$rc" -ne 0 ]; }; then
    tl_pass "$name"
  else
    tl_fail "$name" "status $rc, wanted $([ "$want" = 0 ] && echo success || echo failure)"
    printf '%s\n' "$out" | sed 's/^/    /' | tail -n 30
  fi
  LAST_OUT="$out"
}

# expect_line NAME PATTERN: the last command's output has a line matching
# the extended regular expression PATTERN. The output goes in as a here
# string, not through a pipe: grep -q ends at the first match, and a writer
# still writing into the pipe would then fail the pipeline (pipefail).
expect_line() {
  if grep -Eq -- "$2" <<<"$LAST_OUT"; then
    tl_pass "$1"
  else
    tl_fail "$1" "no line matching '$2' in:"
    printf '%s\n' "$LAST_OUT" | sed 's/^/    /' | tail -n 30
  fi
}

cd "$H_WORK" || exit 1

# --- the checkers ---------------------------------------------------------
"$png_tool" make art 40 30 4 art.png || exit 1
"$png_tool" make art 40 30 3 art3.png || exit 1
"$png_tool" make flat 40 30 4 flat.png || exit 1
"$png_tool" make art 41 30 4 wide.png || exit 1
expect checker-untouched-output-fails 1 "$checker" art.png art.png 0 0 40 30
expect_line checker-reports-a-pixel "pixel [0-9]+,[0-9]+ \(inside the bounds\)"
expect checker-empty-bounds-untouched-passes 0 "$checker" art.png art.png 12 3 12 30
expect checker-change-outside-bounds-fails 1 "$checker" art.png flat.png 0 0 0 0
expect_line checker-says-outside "outside the bounds"
expect checker-min-changed-fails-on-flat 1 "$checker" flat.png flat.png 0 0 40 30 --min-changed 1
expect checker-size-mismatch-fails 1 "$checker" art.png wide.png 0 0 40 30
expect checker-layout-mismatch-fails 1 "$checker" art.png art3.png 0 0 40 30
expect checker-bounds-outside-image-refused 2 "$checker" art.png art.png 0 0 41 30
expect png-tool-same-passes 0 "$png_tool" same art.png art.png
expect png-tool-different-fails 1 "$png_tool" same art.png flat.png
expect png-tool-deterministic 0 bash -c "'$png_tool' make art 40 30 4 again.png && cmp art.png again.png"

# --- the judge on made-up logs ----------------------------------------------
check_ok() { true; }
check_bad() { echo "bad check says why"; false; }
judge_log() {  # judge_log NAME WANT LOG-TEXT [judge options]
  local name="$1" want="$2" text="$3"; shift 3
  printf '%s\n' "$text" >"$H_WORK/$name.log"
  expect "$name" "$want" harness_judge "$H_WORK/$name.log" "$@"
}
good='script-fu-Warning: PLAN 3
script-fu-Warning: PASS a
script-fu-Warning: CHECK b ok x y
script-fu-Warning: PASS c
batch command executed successfully'
judge_log judge-good-log 0 "$good"
expect_line judge-good-summary '^3 passed, 0 failed$'
judge_log judge-fail-line 1 "${good/PASS c/FAIL c: broken}"
expect_line judge-fail-summary '^2 passed, 1 failed$'
judge_log judge-failing-check 1 "${good/CHECK b ok/CHECK b bad}"
expect_line judge-check-output-shown 'bad check says why'
judge_log judge-unknown-check 1 "${good/CHECK b ok/CHECK b nosuch}"
judge_log judge-missing-case 1 "${good/PLAN 3/PLAN 4}"
expect_line judge-missing-counted '^3 passed, 1 failed$'
judge_log judge-below-expect 1 "$good" --expect 5
judge_log judge-no-plan 1 "${good/script-fu-Warning: PLAN 3/}"
judge_log judge-duplicate-name 1 "${good/PASS c/PASS a}"
judge_log judge-batch-error 1 "$good
batch command experienced an execution error:
Error: something"
judge_log judge-not-completed 1 "${good/batch command executed successfully/}"
judge_log judge-plugin-crash 1 "$good
GIMP-Error: Plug-in crashed: \"blenvex\""
judge_log judge-timeout 1 "$good" --status 124
judge_log judge-exit-status 1 "$good" --status 1
judge_log judge-plugin-critical 1 "${good/script-fu-Warning: PASS c/(blenvex:4242): LibGimp-CRITICAL **: 10:00:00.000: gimp_drawable_get: oops
script-fu-Warning: PASS c}" --plugin blenvex
expect_line judge-critical-blames-case '^FAIL c: during this case: \(blenvex'
judge_log judge-host-critical 1 "${good/script-fu-Warning: PASS c/gimp-console: Gimp-Core-CRITICAL: gimp_drawable_merge_shadow_buffer: assertion
script-fu-Warning: PASS c}"
judge_log judge-critical-after-last-case 1 "$good
(blenvex:4242): LibGimp-CRITICAL **: late" --plugin blenvex
# GIMP 3.0.4's own noise: a note about stray images and a GLib critical
# from its own process at exit. The same critical before the batch command
# has ended, or any other critical of the host, still fails.
noise_end='INFO: a stray image seems to have been left around by a plug-in: "[Untitled]"
(gimp:4242): GLib-GObject-CRITICAL **: 07:09:47.154: g_object_unref: assertion '"'G_IS_OBJECT (object)'"' failed'
H_HOST=3 judge_log judge-gimp3-exit-noise-ignored 0 "$good
$noise_end"
# The note ends with no newline: a report that comes right after it, on the
# same line, is still read, and so is a critical.
H_HOST=3 judge_log judge-gimp3-report-after-stray-note 0 "${good/script-fu-Warning: PASS c/${noise_end%%$'\n'*}${noise_end%%$'\n'*}script-fu-Warning: PASS c}"
expect_line judge-gimp3-report-after-stray-note-summary '^3 passed, 0 failed$'
H_HOST=3 judge_log judge-gimp3-critical-after-stray-note 1 "${good/script-fu-Warning: PASS c/${noise_end%%$'\n'*}(gimp:4242): Gimp-Core-CRITICAL **: late
script-fu-Warning: PASS c}"
H_HOST=3 judge_log judge-gimp3-unref-during-case 1 "${good/script-fu-Warning: PASS c/${noise_end#*$'\n'}
script-fu-Warning: PASS c}"
H_HOST=3 judge_log judge-gimp3-host-critical 1 "${good/script-fu-Warning: PASS c/(gimp:4242): Gimp-Core-CRITICAL **: gimp_image_undo_push: assertion
script-fu-Warning: PASS c}"
# GIMP 3.2's Script-Fu on a call with an empty vector of drawables: its own
# noise. The same complaint about another property, or from the plug-in,
# still fails.
array_critical() {  # array_critical PROCESS PROPERTY
  printf '(%s:4242): GLib-GObject-CRITICAL **: 11:48:52.890: value "((GimpCoreObjectArray*) 0x5600)" of type %s is invalid or out of range for property %s of type %s' \
    "$1" "'GimpCoreObjectArray'" "'$2'" "'GimpCoreObjectArray'"
}
for row in "ignored 0 script-fu drawables" "other-property 1 script-fu images" "from-plugin 1 blenvex drawables"; do
  read -r name want process property <<<"$row"
  H_HOST=3 judge_log "judge-gimp32-empty-array-$name" "$want" "${good/script-fu-Warning: PASS c/$(array_critical "$process" "$property")
script-fu-Warning: PASS c}" --plugin blenvex
done
H_HOST=3 judge_log judge-gimp3-batch-error 1 "$good
batch command experienced an execution error:
Error: Invalid value for argument 0" --status 70
judge_log judge-other-plugin-critical-ignored 0 "${good/script-fu-Warning: PASS c/(file-png:7): LibGimp-CRITICAL **: not ours
script-fu-Warning: PASS c}" --plugin blenvex

# --- the harness and lib.scm in the real GIMP -------------------------------
harness_profile "$H_WORK/profile" || exit 1
cat >"$H_WORK/cases.scm" <<'EOF'
(t-plan 13)
(t-case "pass-plain" (lambda () 1))
(t-case "fail-expect" (lambda () (t-expect (= 1 2) "one is not two")))
(t-case "fail-equal" (lambda () (t-expect-equal '(1 2) (list 1 3) "list")))
(t-case "fail-scheme-error" (lambda () (car '())))
(t-case "fail-procedure-error" (lambda () (gimp-image-delete 99999)))
(t-case "pass-calling-error" (lambda ()
  (if (= t-gimp-host 3)
      ; 3.0's Script-Fu itself refuses an unknown ID before the call.
      (let ((image (car (gimp-image-new 4 4 RGB))))
        (t-expect-calling-error (lambda () (gimp-image-convert-rgb image)) "convert-rgb"))
      (t-expect-calling-error (lambda () (gimp-image-delete 99999)) "delete"))))
(t-case "fail-no-error" (lambda () (t-expect-error (lambda () 1) "one")))
(define images-before (length (t-image-ids)))
(t-case "fail-after-making-image" (lambda ()
  (gimp-image-new 10 10 RGB)
  (t-fail-now "made an image, then failed")))
(t-case "pass-images-cleaned-up" (lambda ()
  (t-expect-equal images-before (length (t-image-ids)) "image count")))
(t-case "pass-deferred" (lambda () (t-defer "ok" "art.png" 3)))
(t-case "fail-deferred" (lambda () (t-defer "bad" "art.png")))
(t-case "pass-png-round-trip" (lambda ()
  (let* ((image (t-png-copy (t-path "art.png")))
         (layer (t-active-drawable image)))
    (t-save-png image layer (t-path "round.png"))
    (t-defer "same" "art.png" "round.png"))))
(t-case "pass-pixel-snapshot" (lambda ()
  (let* ((image (t-png-copy (t-path "art3.png")))
         (pixels (t-drawable-pixels (t-active-drawable image))))
    (t-expect-equal (* 40 30) (length pixels) "pixel count")
    (t-expect (not (equal? pixels (t-drawable-pixels (t-active-drawable
                                    (t-png-copy (t-path "flat.png")))))) "art differs from flat"))))
EOF
check_ok() { [ -f "$1" ] && [ "$2" = 3 ]; }
check_same() { "$png_tool" same "$@"; }
harness_batch "$H_WORK/profile" "$H_WORK/real.log" "$here/lib.scm" "$H_WORK/cases.scm"
status=$?
expect harness-failing-cases-fail 1 harness_judge "$H_WORK/real.log" --status "$status"
for c in pass-plain pass-calling-error pass-images-cleaned-up pass-deferred \
         pass-png-round-trip pass-pixel-snapshot; do
  expect_line "harness-$c" "^PASS $c\$"
done
for c in fail-expect fail-equal fail-scheme-error fail-procedure-error fail-no-error \
         fail-after-making-image fail-deferred; do
  expect_line "harness-$c" "^FAIL $c: "
done
expect_line harness-expect-says-why '^FAIL fail-expect: one is not two$'
expect_line harness-equal-shows-values '^FAIL fail-equal: list: expected \(1 2\), got \(1 3\)$'
if [ "$H_HOST" = 3 ]; then
  expect_line harness-error-message 'FAIL fail-procedure-error: .*Invalid value for argument 0'
else
  expect_line harness-error-message 'FAIL fail-procedure-error: .*invalid ID'
fi
expect_line harness-real-summary '^6 passed, 7 failed$'

cat >"$H_WORK/abort.scm" <<'EOF'
(t-plan 3)
(t-case "first" (lambda () #t))
(car '())
(t-case "never" (lambda () #t))
EOF
harness_batch "$H_WORK/profile" "$H_WORK/abort.log" "$here/lib.scm" "$H_WORK/abort.scm"
status=$?
expect harness-aborted-batch-fails 1 harness_judge "$H_WORK/abort.log" --status "$status"
expect_line harness-aborted-batch-named 'a batch command failed'
expect_line harness-aborted-missing '2 of 3 planned cases did not report'

cat >"$H_WORK/good.scm" <<'EOF'
(t-run-table '(("row-a" 1) ("row-b" 2))
  (lambda (row) (t-expect (number? (cadr row)) "number")))
EOF
harness_batch "$H_WORK/profile" "$H_WORK/good.log" "$here/lib.scm" "$H_WORK/good.scm"
status=$?
expect harness-good-run-passes 0 harness_judge "$H_WORK/good.log" --status "$status"
expect_line harness-good-summary '^2 passed, 0 failed$'

cat >"$H_WORK/hang.scm" <<'EOF'
(t-plan 1)
(let loop () (loop))
EOF
H_TIMEOUT=20 harness_batch "$H_WORK/profile" "$H_WORK/hang.log" "$here/lib.scm" "$H_WORK/hang.scm"
status=$?
expect harness-timeout-status 0 test "$status" -eq 124
expect harness-timeout-fails 1 harness_judge "$H_WORK/hang.log" --status "$status"
expect_line harness-timeout-named 'GIMP timed out'

tl_finish
