# SPDX-License-Identifier: GPL-3.0-or-later
# The frame of blenvex's undo runners, the same for every GIMP: a full GIMP
# under a virtual screen, driven through its Script-Fu server, and one
# Ctrl+Z pressed in the image window with xdotool. A runner
# (tests/gimp/run-blenvex-undo.sh, tests/gimp3/run-blenvex-undo.sh) sources
# harness.sh and then this file, and brings what differs between the
# hosts: how it opens the image, saves and compares the pixels, calls the
# filter and tells that the undo has happened. The filter dialog's runner
# (tests/gimp3/run-blenvex-filter-dialog.sh) uses the same frame, with a
# GEGL module added to the profile between undo_profile and undo_gimp.
#
#   undo_args USAGE ARG...        the usage check (the files USAGE names,
#                                 and a display); H_ARGS as harness_args
#   undo_start PLUGIN...          undo_profile, then undo_gimp
#   undo_profile PLUGIN...        the work directory (made the current one)
#                                 and $H_WORK/profile with the plug-ins
#   undo_gimp                     GIMP with that profile; sets $port
#   sf NAME EXPR                  evaluates EXPR; the reply goes to $reply
#   undo_press_ctrl_z TITLE       focuses the window whose title matches the
#                                 regular expression TITLE, presses Ctrl+Z
#   undo_wait WHAT TRIES PAUSE CHECK...
#                                 runs CHECK until it succeeds, at most TRIES
#                                 times PAUSE seconds apart: passes
#                                 ctrl-z-undoes, or fails with WHAT and ends
#   undo_selection_kept IMAGE     passes one-step-undone when the selection
#                                 made before the filter is still there
#   undo_end                      quits GIMP, reads its output, ends the run

pass() { tl_pass "$1"; }
fail() { tl_fail "$1" "$2"; }
finish() {
  if [ "$TL_FAILED" -gt 0 ] && [ -f gimp.log ]; then
    echo "---- GIMP output (blank lines dropped) ----"
    grep -v '^[[:space:]]*$' gimp.log | tail -n 40
    echo "----"
  fi
  tl_finish
  exit
}

# A failure ends the run, since every later step builds on the earlier ones.
sf() {
  if reply="$(harness_sf "$port" "$2" 2>&1)"; then
    return 0
  fi
  fail "$1" "$2 -> $reply"
  finish
}

undo_args() {
  local usage="$1"
  shift
  if [ -z "${DISPLAY:-}" ]; then
    echo "usage: xvfb-run -a $0 $usage" >&2
    exit 2
  fi
  harness_args "$usage" "$@"
}

undo_start() {
  undo_profile "$@"
  undo_gimp
}

undo_profile() {
  harness_init || exit 1
  cd "$H_WORK" || exit 1
  harness_profile "$H_WORK/profile" "$@" || exit 1
}

undo_gimp() {
  port="$(harness_free_port)" || { fail start "no free port"; finish; }
  if harness_gimp_gui "$H_WORK/profile" gimp.log "$port"; then
    pass gimp-started
  else
    fail gimp-started "see the GIMP output"
    finish
  fi
}

undo_press_ctrl_z() {
  local window
  if ! window="$(harness_find_window "$1" 20)"; then
    fail image-window "no image window appeared; windows: $(
      for w in $(xdotool search --name . 2>/dev/null); do
        printf '[%s] ' "$(xdotool getwindowname "$w")"
      done)"
    finish
  fi
  pass image-window
  # No window manager runs under Xvfb: windowfocus gives the window the
  # keyboard. One press.
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers ctrl+z
}

undo_wait() {
  local what="$1" tries="$2" pause="$3"
  shift 3
  local _
  for _ in $(seq 1 "$tries"); do
    if "$@"; then
      pass ctrl-z-undoes
      return 0
    fi
    sleep "$pause"
  done
  fail ctrl-z-undoes "$what"
  finish
}

undo_selection_kept() {
  sf selection "(car (gimp-selection-is-empty $1))"
  [ "$reply" = 0 ] && pass one-step-undone ||
    fail one-step-undone "the selection made before the filter was undone too (reply $reply)"
}

undo_end() {
  harness_gimp_gui_quit "$port" || echo "note: GIMP did not quit by itself; cleanup ends it"
  if grep -q "Plug-in crashed" gimp.log; then fail host-output "$(grep -m1 'Plug-in crashed' gimp.log)"; fi
  if grep -Eq '^\(blenvex:[0-9]+\): .*CRITICAL' gimp.log; then
    fail host-output "$(grep -Em1 '^\(blenvex:[0-9]+\): .*CRITICAL' gimp.log)"
  fi
  finish
}
