#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The project is GPL-3.0-or-later: every source, build and script file
# (C++, shell, Script-Fu, CMake, awk, the Makefile) says so in an SPDX line
# within its first three lines, and LICENSE holds the licence text.
#   licence_headers_test.sh SOURCE_DIR
set -uo pipefail
src="${1:?usage: $0 SOURCE_DIR}"
cd "$src" || exit 2
tag='SPDX-License-Identifier: GPL-3.0-or-later'

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files)
else
  mapfile -t files < <(find . -path ./.git -prune -o -path './build*' -prune -o -type f -print | sed 's#^\./##')
fi

missing=0 checked=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  case "$f" in
    */corpus/*) continue ;;
    *.cc | *.h | *.sh | *.scm | *.cmake | *.awk | CMakeLists.txt | */CMakeLists.txt | Makefile) ;;
    *) head -c 2 -- "$f" | grep -q '^#!' || continue ;;
  esac
  checked=$((checked + 1))
  if ! head -n 3 -- "$f" | grep -qF "$tag"; then
    echo "FAIL $f: no '$tag' line at the top"
    missing=$((missing + 1))
  fi
done
if ! grep -q 'GNU GENERAL PUBLIC LICENSE' LICENSE 2>/dev/null ||
   ! grep -q 'Version 3, 29 June 2007' LICENSE; then
  echo "FAIL LICENSE: not the text of the GNU GPL version 3"
  missing=$((missing + 1))
fi
echo "$checked files looked at, $missing without their licence line"
[ "$checked" -gt 0 ] && [ "$missing" -eq 0 ]
