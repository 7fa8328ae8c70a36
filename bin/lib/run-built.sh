# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the source tree's bin/blenvex-files and bin/metrivex-area, with
# $command set to the command: runs the compiled program of this tree's
# build (or $VEX_ENGINE_PROGRAM) as that command. Installed, the commands
# are that program itself.
# shellcheck shell=sh
tree="$(cd "$(dirname "$(readlink -f "$0")")/.." 2>/dev/null && pwd)"
program="${VEX_ENGINE_PROGRAM:-$tree/build/batch_engine/vex-engine}"
if [ ! -f "$program" ] || [ ! -x "$program" ]; then
  echo "${0##*/}: the compiled program was not found (looked for $program): build it (make build) or install it (make install-user)" >&2
  exit 2
fi
VEX_COMMAND="$command" VEX_NAME="${0##*/}" VEX_TREE="$tree" exec "$program" "$@"
