#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package in GIMP: unpacks it with dpkg -x into a scratch root
# (never the real system), starts the host's batch GIMP (gimp-console, or
# gimp-console-3.x) with a throw-away profile whose plug-in path begins with
# the unpacked plug-in folder, and checks that GIMP queried both programs
# from there and can run them.
#   deb_gimp_test.sh BUILD_DIR GIMP_LIBDIR GIMP_VERSION
# GIMP_VERSION is the host the package is for: 2.10 or 3.0 (the plug-in
# interface's name, which GIMP 3.2 keeps).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -eq 3 ] || { echo "usage: $0 BUILD_DIR GIMP_LIBDIR GIMP_VERSION" >&2; exit 2; }
build="$1" libdir="$2"
export H_GIMP_HOST="$3"
# shellcheck source=lib.sh
source "$here/lib.sh"
# shellcheck source=../gimp/harness.sh
source "$here/../gimp/harness.sh"

harness_init || exit 1
pk_isolate "$H_WORK"
# A batch run must never open a window; without a display it cannot.
unset DISPLAY

deb="$(pk_make_deb "$build" "$H_WORK/out")" || exit 1
root="$H_WORK/root"
dpkg -x "$deb" "$root" || exit 1
folder="$root$libdir/plug-ins"

profile="$H_WORK/profile"
harness_profile "$profile" || exit 1
# The unpacked folder first; the host's own after it, for Script-Fu itself.
printf '(plug-in-path "%s:${gimp_plug_in_dir}/plug-ins")\n' "$folder" >"$profile/gimprc"

harness_batch "$profile" "$H_WORK/gimp.log" "$here/../gimp/lib.scm" "$here/deb_gimp.scm"
status=$?
harness_judge "$H_WORK/gimp.log" --status "$status" --plugin blenvex --plugin metrivex --expect 4
judged=$?

# GIMP records where each plug-in it queried lives.
for p in blenvex metrivex; do
  pk_expect "GIMP took $p from the unpacked package ($folder/$p/$p)" \
    grep -qF "\"$folder/$p/$p\"" "$profile/pluginrc"
done
pk_finish && [ "$judged" -eq 0 ]
