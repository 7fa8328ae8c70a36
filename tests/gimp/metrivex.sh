#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs metrivex's batch cases (metrivex.scm) in gimp-console with a
# throw-away profile holding the given plug-in, and judges them.
#   metrivex.sh METRIVEX
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=harness.sh
source "$here/harness.sh"

harness_args METRIVEX "$@"
harness_batch_start "${H_ARGS[0]}"

# The settings record is stored in the machine's byte order.
if [ "$(printf '\001\000' | od -An -tu2 | tr -d ' ')" = 1 ]; then endian='#t'; else endian='#f'; fi
echo "(define host-little-endian $endian)" >"$H_WORK/host.scm"

harness_batch "$H_WORK/profile" "$H_WORK/gimp.log" \
  "$here/lib.scm" "$H_WORK/host.scm" "$here/metrivex-expected.scm" "$here/metrivex-lib.scm" \
  "$here/metrivex-cases.scm" "$here/metrivex.scm"
status=$?
harness_judge "$H_WORK/gimp.log" --status "$status" --plugin metrivex --expect 35
