#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The blurb and help of every procedure of both plug-ins, as the real GIMP
# (2.10 or 3, the harness's host) holds them for its Procedure Browser
# (procedure-texts.scm):
#   procedure-texts.sh METRIVEX BLENVEX [PROC_TEXTS]
# PROC_TEXTS is the GIMP 3 test plug-in that reads them (GIMP 3 only).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=harness.sh
source "$here/harness.sh"

[ $# -ge 2 ] && [ $# -le 3 ] || { echo "usage: $0 METRIVEX BLENVEX [PROC_TEXTS]" >&2; exit 2; }
harness_batch_start "$@"
harness_batch "$H_WORK/profile" "$H_WORK/gimp.log" "$here/lib.scm" "$here/procedure-texts.scm"
status=$?
harness_judge "$H_WORK/gimp.log" --status "$status" --plugin metrivex --plugin blenvex --expect 3
