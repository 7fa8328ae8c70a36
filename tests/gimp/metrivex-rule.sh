#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the cases of plug-in-metrivex-area (metrivex-rule-cases.scm) in the
# harness's GIMP (H_GIMP_HOST=2 or 3 chooses; that GIMP's metrivex-lib.scm
# and metrivex-rule.scm) with a throw-away profile holding the given
# plug-in, and judges them.
#   metrivex-rule.sh METRIVEX
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=harness.sh
source "$here/harness.sh"

harness_args METRIVEX "$@"
harness_batch_start "${H_ARGS[0]}"

files=("$here/lib.scm")
if [ "$H_HOST" = 3 ]; then
  host_dir="$(cd "$here/../gimp3" && pwd)"
else
  host_dir="$here"
  # The 2.10 library reads the settings record in the machine's byte order.
  if [ "$(printf '\001\000' | od -An -tu2 | tr -d ' ')" = 1 ]; then endian='#t'; else endian='#f'; fi
  echo "(define host-little-endian $endian)" >"$H_WORK/host.scm"
  files+=("$H_WORK/host.scm")
fi
files+=("$here/metrivex-expected.scm" "$host_dir/metrivex-lib.scm" "$here/metrivex-rule-cases.scm"
        "$host_dir/metrivex-rule.scm")
harness_batch "$H_WORK/profile" "$H_WORK/gimp.log" "${files[@]}"
status=$?
harness_judge "$H_WORK/gimp.log" --status "$status" --plugin metrivex --expect 33
