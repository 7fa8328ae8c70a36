#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs metrivex's GIMP 3 batch cases in GIMP 3 (gimp-console-3.x) with a throw-away
# profile holding the given plug-in, in two sessions: metrivex.scm, then,
# after GIMP has quit, metrivex-session2.scm with the same profile (the last
# values must survive the restart). Judges both.
#   metrivex.sh METRIVEX
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
gimp_tests="$here/../gimp"
export H_GIMP_HOST=3
# shellcheck source=../gimp/harness.sh
source "$gimp_tests/harness.sh"

if [ $# -ne 1 ]; then
  echo "usage: $0 METRIVEX" >&2
  exit 2
fi
plugin="$(readlink -f "$1")"

harness_init || exit 1
# A batch run must never open a window; without a display it cannot.
unset DISPLAY
harness_profile "$H_WORK/profile" "$plugin" || exit 1

libs=("$gimp_tests/lib.scm" "$gimp_tests/metrivex-expected.scm" "$here/metrivex-lib.scm")
harness_batch "$H_WORK/profile" "$H_WORK/session1.log" "${libs[@]}" "$here/metrivex.scm"
status1=$?
harness_batch "$H_WORK/profile" "$H_WORK/session2.log" "${libs[@]}" "$here/metrivex-session2.scm"
status2=$?

echo "--- first session"
harness_judge "$H_WORK/session1.log" --status "$status1" --plugin metrivex --expect 49
rc1=$?
echo "--- second session, same profile"
harness_judge "$H_WORK/session2.log" --status "$status2" --plugin metrivex --expect 2
rc2=$?
[ "$rc1" -eq 0 ] && [ "$rc2" -eq 0 ]
