#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Shows that the shared shell test library (testlib.sh) does what every
# shell test relies on: the work folder goes at exit, also when the test is
# interrupted, and stays with TL_KEEP=1; a tracked process group is ended
# with everything it started; tl_isolate leaves nothing of the caller's home,
# DESTDIR or make variables; and tl_finish fails on any failure and when
# nothing passed. Each scenario runs in a bash of its own.
#   selftest.sh
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=testlib.sh
source "$here/testlib.sh"
tl_init testlib-selftest || exit 1
unset TL_KEEP

# scenario CODE: runs CODE in a fresh bash that has sourced the library,
# with TMPDIR in this test's work folder; its output goes to $out.
scenario() {
  out="$(TMPDIR="$TL_WORK/tmp" bash -c "source '$here/testlib.sh'; $1" 2>&1)"
}
mkdir -p "$TL_WORK/tmp"

scenario 'tl_init s; echo "$TL_WORK"; touch "$TL_WORK/file"'
tl_check "the work folder is made in TMPDIR" test "${out#"$TL_WORK/tmp/s."}" != "$out"
tl_check "the work folder is gone after the script" test ! -e "$out"

scenario 'tl_init s; echo "$TL_WORK"; kill -INT $$; sleep 5'
tl_check "the work folder is gone after an interrupt" test -n "$out" -a ! -e "$out"

scenario 'TL_KEEP=1; tl_init s; echo "$TL_WORK"'
kept="$(head -n 1 <<<"$out")"
tl_check "TL_KEEP=1 keeps the work folder and says so" \
  test -d "$kept" -a "$(grep -c "work folder kept: $kept" <<<"$out")" = 1
rm -rf -- "$kept"

# A process group whose leader starts a child: both must be gone. (Their
# output goes elsewhere, so that a survivor cannot hold up the scenario.)
scenario 'tl_init s
  setsid bash -c "sleep 300 & echo \$! >\"$TL_WORK/../child\"; wait" >/dev/null 2>&1 &
  tl_track $!
  echo $!
  for _ in $(seq 50); do [ -s "$TL_WORK/../child" ] && break; sleep 0.1; done'
leader="$out" child="$(cat "$TL_WORK/tmp/child" 2>/dev/null)"
tl_check "a tracked group's leader is ended at exit" test -n "$leader" -a ! -d "/proc/$leader"
tl_check "and so is the process it started" test -n "$child" -a ! -d "/proc/$child"

scenario 'export DESTDIR=/x MAKEFLAGS=-k BUILD=/b USER_PREFIX=/u XDG_CONFIG_HOME=/c GIMP2_DIRECTORY=/g
  tl_init s; tl_isolate "$TL_WORK"
  echo "$HOME|${DESTDIR-}|${MAKEFLAGS-}|${BUILD-}|${USER_PREFIX-}|${XDG_CONFIG_HOME-}|${GIMP2_DIRECTORY-}"
  test -d "$HOME" && echo home-made'
tl_check "tl_isolate: HOME in the folder, the caller's variables gone" \
  grep -qxE "$TL_WORK/tmp/s\.[^/]+/home\|\|\|\|\|\|" <<<"$(head -n 1 <<<"$out")"
tl_check "tl_isolate makes the home folder" grep -qx home-made <<<"$out"

# tl_args: the usage check, one case a line (the arguments, and what the
# scenario prints: the status and usage line, or TL_ARGS joined by |), in
# a folder holding a file named B, which an unquoted [B] would match.
mkdir -p "$TL_WORK/args" && touch "$TL_WORK/args/B"
while IFS=';' read -r what args want; do
  scenario "cd '$TL_WORK/args'; (tl_args 'A [B]' $args; IFS='|'; echo \"\${TL_ARGS[*]}\"); echo \"status \$?\""
  tl_check_eq "tl_args: $what" "$want" "$(tr '\n' '|' <<<"$out" | sed "s|$TL_WORK/args|W|g; s/|$//")"
done <<'EOF_CASES'
no argument is too few;;usage: bash A [B]|status 2
the required one, made absolute;x;W/x|status 0
and the optional one;x ../args/B;W/x|W/B|status 0
one more is too many;x y z;usage: bash A [B]|status 2
an empty argument stays empty;'' y;|W/y|status 0
EOF_CASES

scenario 'tl_pass a; tl_fail b "why"; tl_finish; echo "status $?"'
tl_check_eq "a failure: counted, and tl_finish fails" \
  "PASS a|FAIL b: why|1 passed, 1 failed|status 1" "$(tr '\n' '|' <<<"$out" | sed 's/|$//')"
scenario 'tl_finish; echo "status $?"'
tl_check_eq "nothing passed: tl_finish fails" "0 passed, 0 failed|status 1" \
  "$(tr '\n' '|' <<<"$out" | sed 's/|$//')"
scenario 'tl_check ok true; tl_check_eq same x x; tl_check_eq differ x y; tl_finish; echo "status $?"'
tl_check_eq "tl_check and tl_check_eq: a verdict each, the lines that differ shown" \
  "PASS ok|PASS same|FAIL differ|    < x|    > y|2 passed, 1 failed|status 1" \
  "$(tr '\n' '|' <<<"$out" | sed 's/|$//')"
tl_finish
