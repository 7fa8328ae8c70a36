#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Keeps README.md and the manual beside it (every docs/*.md) true: every
# command in them is run, every Script-Fu line is run in GIMP, and what
# they say a command prints is what comes out. The pages are read alike
# (below, "the README" is README.md and every page of docs/): a block in
# docs/ is run just as one in README.md, and a page added to docs/ is read
# without a change here.
#
#   readme_test.sh commands|scriptfu|pictures SOURCE_DIR BUILD_DIR
#
# The README marks what is to be run by the language of its fenced blocks:
#   ```sh      one command per line, run as a user would type it
#   ```text    what the last command before it in the same page prints
#              (only after a command whose way of running below compares
#              its output, else the test fails)
#   ```scheme  Script-Fu forms, with "; => VALUE" or "; error: TEXT"
#              (readme.awk turns them into GIMP cases)
# A block of any other kind, or an indented code block, fails the test, so
# no command can hide from it. A block for one GIMP only names it after the
# language (```sh gimp2, ```scheme gimp3): it runs where the test runs in
# that GIMP (the one harness.sh picks: 2.10 on Debian 12, 3.0 on Debian 13,
# 3.2 on forky)
# and is left out elsewhere; a block without a host runs in both.
#
# Every ```sh command must be in the table below, and every command of the
# table must be in the README. The table says which part of the test runs
# it and how:
#   commands  the shell commands, each in a sandbox: a copy of the tree's
#             Makefile, bin/, scripts/, samples/, docs/, tests/gimp/ and tests/gimp3/ with
#             the built plug-ins in its build/plugins (build/plugins-gimp3
#             for GIMP 3), the front-ends' engine in build/batch_engine and
#             the GEGL module in build/gegl-0.4/plug-ins,
#             HOME a temp folder (so ~/.config/GIMP/2.10, 3.0 or
#             3.2 is a throw-away profile), no display.
#             Commands run as typed, in the sandbox, except where the table's
#             function says otherwise: make targets are run with the build
#             taken as it is (make -o build / -o plugins / -o
#             demo-programs) and, for installs
#             and the package, with BUILD= this test's build; `make install`
#             is staged with DESTDIR; `sudo apt` runs as `apt --simulate`;
#             `make test` is not run (it is what runs this test): make -n
#             shows that it installs, builds and runs ctest, and ctest
#             knows this test. Nor is scripts/fresh-debian-check (root, a
#             network and many minutes): its help must take the release
#             and CI must run it. For both `make demo` and `make test`, make -n
#             shows the install and build steps the README describes.
#             This part also checks the README's inline code: commands and
#             Script-Fu calls quoted in the text must be ones its blocks
#             run, project paths must exist, test names (in a section "The
#             tests") must be ctest's, options (on docs/commands.md) must
#             be in the front-ends' --help, and the benchmark figures (in a
#             section "Benchmarks") must be those of bench/README.md; and
#             its links: each to a file of the project, relative to its
#             page, and to a heading there when it names one (#anchor).
#   scriptfu  every form of the ```scheme blocks, in order, in one
#             gimp-console batch with a throw-away profile holding the
#             built plug-ins; no display (so RUN-INTERACTIVE cannot open
#             the dialog, which gimp_metrivex_dialog tests)
#   pictures  scripts/readme-pictures in the sandbox, under its own Xvfb;
#             the before/after picture it takes must show the same pixels
#             as the committed docs/blenvex-before-after.png
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ $# -ne 3 ]; then
  echo "usage: $0 commands|scriptfu|pictures SOURCE_DIR BUILD_DIR" >&2
  exit 2
fi
part="$1"
src="$(readlink -f "$2")"
build="$(readlink -f "$3")"
# The pages, as readme.awk names them: relative to the source folder.
readme_pages=(README.md)
for f in "$src"/docs/*.md; do [ -e "$f" ] && readme_pages+=("docs/${f##*/}"); done
# shellcheck source=tests/gimp/harness.sh
source "$src/tests/gimp/harness.sh"

# The GIMP this run is for (H_HOST, from the harness): where this build puts
# its plug-ins, the profile's folder name (GIMP's version, as the harness's
# finder asked it), the host's pkg-config module.
gimp_version="$H_GIMP_SERIES"
if [ "$H_HOST" = 3 ]; then
  plugdir=plugins-gimp3 gimp_module=gimp-3.0
else
  plugdir=plugins gimp_module=gimp-2.0
fi

# The table: how each README command is run (the function do_NAME), by
# which part of the test, in the order the part runs them (later commands
# build on what earlier ones left: the demo's pictures, the installs).
# Columns: NAME, part, then the README command exactly, to the line's end.
read_table() {
  local fn p cmd
  while read -r fn p cmd; do
    [ -n "$fn" ] || continue
    table_cmds+=("$cmd"); table_fn[$cmd]=$fn; table_part[$cmd]=$p
  done <<'EOF'
demo            commands  make demo
make_test       commands  make test
fuzz            commands  make fuzz FUZZ_SECONDS=20
smooth_one      commands  bin/blenvex-files --out smoothed samples/sailboat.png
smooth_many     commands  bin/blenvex-files -j 2 --out smoothed samples/*.png
measure         commands  bin/metrivex-area --dpi 150 --scale 50000 --colour '#ff0000' samples/map-sheet.png
regions         commands  bin/metrivex-area --scale 50000 --colour '#ff0000' --colour '#0000ff' --regions samples/map-sheet.png
scan            commands  bin/metrivex-area --scale 50000 --colour '#ff0000' --colour '#0000ff' samples/map-scan.jpg
scan            commands  bin/metrivex-area --scale 50000 --colour '#ff0000' --colour '#0000ff' --tolerance 20 --min-region 20 --unit ha samples/map-scan.jpg
help            commands  bin/blenvex-files --help
help            commands  bin/metrivex-area --help
many_list       commands  find sheets -name '*.png' | sort >list.txt
many_hosts      commands  printf '%s\n' 8/node1 8/node2 4/: >hosts.txt
many_areas      commands  parallel --env PATH --sshloginfile hosts.txt --workdir "$PWD" -X -k -a list.txt metrivex-area -q --dpi 150 --scale 50000 --colour ff0000 >areas.txt
many_csv        commands  parallel --env PATH --sshloginfile hosts.txt --workdir "$PWD" -X -k -a list.txt metrivex-area -q --csv --dpi 150 --scale 50000 --colour ff0000 | awk 'NR == 1 { head = $0 } NR == 1 || $0 != head' >areas.csv
many_smooth     commands  parallel --env PATH --sshloginfile hosts.txt --workdir "$PWD" -X -a list.txt blenvex-files -q --out smoothed
many_smooth     commands  parallel --env PATH --sshloginfile hosts.txt --transferfile {} --return smoothed/{/} --cleanup -a list.txt blenvex-files -q --out smoothed {}
many_split      commands  split -n l/3 -a 3 -d list.txt part.
many_array      commands  sbatch --wait --array=0-2 --output=areas.%3a.txt --error=areas.%3a.err --wrap='xargs -d "\n" -a "$(printf part.%03d "$SLURM_ARRAY_TASK_ID")" metrivex-area -q --dpi 150 --scale 50000 --colour ff0000'
many_join       commands  cat areas.???.txt >areas-array.txt
install_user    commands  make install-user
gegl_tool       commands  gegl samples/sailboat.png -o sailboat-gegl.png -- vex:blenvex
smooth_tile     commands  bin/blenvex-files --tile --out smoothed-tiles samples/tile.png
gegl_tile       commands  gegl samples/tile.png -o tile-gegl.png -- vex:blenvex edges=wrap
list_plugins    commands  ls -l ~/.config/GIMP/2.10/plug-ins/blenvex/blenvex ~/.config/GIMP/2.10/plug-ins/metrivex/metrivex
list_plugins    commands  ls -l ~/.config/GIMP/3.*/plug-ins/blenvex/blenvex ~/.config/GIMP/3.*/plug-ins/metrivex/metrivex
make_runnable   commands  chmod 755 ~/.config/GIMP/2.10/plug-ins/blenvex/blenvex ~/.config/GIMP/2.10/plug-ins/metrivex/metrivex
make_runnable   commands  chmod 755 ~/.config/GIMP/3.*/plug-ins/blenvex/blenvex ~/.config/GIMP/3.*/plug-ins/metrivex/metrivex
install_system  commands  make install
duplicates      commands  gimp-console -i -b '(gimp-quit 0)' 2>&1 | grep 'Skipping duplicate plug-in'
duplicates      commands  gimp-console-3 -i --quit 2>&1 | grep 'Skipping duplicate plug-in'
registered      commands  grep -E 'plug-in-def.*(blenvex|metrivex)' ~/.config/GIMP/2.10/pluginrc
registered      commands  grep -E 'plug-in-def.*(blenvex|metrivex)' ~/.config/GIMP/3.*/pluginrc
uninstall_user  commands  make uninstall-user
uninstall_sys   commands  make uninstall
make_deb        commands  make deb
apt_install     commands  sudo apt install ./build/metrivex-blenvex_*.deb
apt_remove      commands  sudo apt remove metrivex-blenvex
fresh_check     commands  scripts/fresh-debian-check --release trixie demo test
pictures        pictures  scripts/readme-pictures
EOF
}

declare -a table_cmds=()
declare -A table_fn=() table_part=()

# --- verdicts ----------------------------------------------------------------

# The shared test library's (tests/lib/testlib.sh, sourced by harness.sh),
# under this test's short names.
pass() { tl_pass "$1"; }
fail() { tl_fail "$1"; }
# check WHAT COMMAND...: COMMAND must succeed.
check() { tl_check "$@"; }
# check_eq WHAT EXPECTED ACTUAL
check_eq() { tl_check_eq "$@"; }
finish() { tl_finish; }

# --- the README, read ----------------------------------------------------------

readme_awk() {
  (cd "$src" && awk -v what="$1" ${2:+-v gimp="$2"} -f "$here/readme.awk" "${readme_pages[@]}")
}

# All pages as one text, lines joined and blanks squeezed, for what a
# sentence of the README must say.
readme_text() {
  (cd "$src" && cat "${readme_pages[@]}") | tr '\n' ' ' | tr -s ' '
}

declare -a readme_cmds=()       # the ```sh commands, in order
declare -A readme_cmd_line=()   # command -> where it is first (FILE:LINE)
declare -A readme_cmd_host=()   # command -> its blocks' hosts: gimp2, gimp3, any
declare -A readme_output=()     # command -> the ```text block after it
declare -A readme_output_at=()  # command -> where that block is
# The ways of running a command (the table's NAME) that compare what it
# prints with the ```text block after it.
declare -A output_checked=([demo]=1 [measure]=1 [regions]=1 [scan]=1)
read_commands() {
  local kind line text host owner="" block="" where=""
  local -A seen_output=()
  # The text block ends where the next line of the listing is no "out".
  flush_output() {
    [ -n "$owner" ] || return 0
    if [ -n "${seen_output[$owner]:-}" ]; then
      check_eq "$where: the same output as the text block of this command at ${readme_output_at[$owner]}" \
        "${readme_output[$owner]}" "$block"
    else
      readme_output[$owner]="$block" readme_output_at[$owner]="$where" seen_output[$owner]=1
    fi
    owner=""
  }
  while IFS=$'\t' read -r kind line text; do
    [ "$kind" = out ] || flush_output
    case "$kind" in
      cmd)
        host="${text%%$'\t'*}" text="${text#*$'\t'}"
        [ -n "${readme_cmd_line[$text]:-}" ] || { readme_cmds+=("$text"); readme_cmd_line[$text]=$line; }
        readme_cmd_host[$text]+=" $host" ;;
      continued)
        fail "$line: a command continued with a backslash (one command per line)" ;;
      outfor)
        if [ -z "$text" ]; then
          fail "$line: a text block with no command before it in its page"
        else
          owner="$text" block="" where="$line"
          text_blocks+=("$line"$'\t'"$text")
        fi ;;
      out)
        block+="$text"$'\n' ;;
    esac
  done < <(readme_awk commands)
  flush_output
}
declare -a text_blocks=()       # "FILE:LINE<tab>command" of every text block

# Every README command is in the table, every table command in the README;
# every text block follows a command whose output the test compares with
# it.
check_table() {
  local c unknown=() lost=() unchecked=() b
  for c in "${readme_cmds[@]}"; do
    [ -n "${table_fn[$c]:-}" ] || unknown+=("${readme_cmd_line[$c]}: $c")
  done
  for b in "${text_blocks[@]}"; do
    c="${b#*$'\t'}"
    [ -z "${table_fn[$c]:-}" ] || [ -n "${output_checked[${table_fn[$c]}]:-}" ] ||
      unchecked+=("${b%%$'\t'*}: the output of $c")
  done
  check_eq "every text block is compared with what its command prints" "" \
    "$(printf '%s\n' "${unchecked[@]}" | sed '/^$/d')"
  for c in "${table_cmds[@]}"; do
    [ -n "${readme_cmd_line[$c]:-}" ] || lost+=("$c")
  done
  check_eq "every README command is one this test knows how to run" "" \
    "$(printf '%s\n' "${unknown[@]}" | sed '/^$/d')"
  check_eq "every command of the test's table is still in the README" "" \
    "$(printf '%s\n' "${lost[@]}" | sed '/^$/d')"
}

# --- the sandbox -------------------------------------------------------------

# Nothing the commands run may reach the real home, a caller's DESTDIR or
# the flags of a make that started ctest (its BUILD=... would win over ours).
isolate() {
  unset DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
  unset GIMP2_DIRECTORY GIMP3_DIRECTORY GIMP_BATCH_PLUGINS GIMP_CONSOLE DESTDIR
  unset VEX_ENGINE VEX_ENGINE_PROGRAM
  unset MAKEFLAGS MFLAGS MAKELEVEL MAKEOVERRIDES BUILD SYSTEM_PREFIX USER_PREFIX JOBS
  export HOME="$H_WORK/home"
  mkdir -p "$HOME/.config"
  # GIMP's messages, which some checks read, untranslated.
  export LC_ALL=C.UTF-8 LANGUAGE=
}

tree=""
make_tree() {
  tree="$H_WORK/tree"
  mkdir -p "$tree/tests" "$tree/build/$plugdir" || return 1
  cp -a "$src/Makefile" "$src/bin" "$src/scripts" "$src/samples" "$src/docs" "$src/po" "$tree/" &&
    cp -a "$src/tests/gimp" "$src/tests/lib" "$tree/tests/" &&
    { [ ! -d "$src/tests/gimp3" ] || cp -a "$src/tests/gimp3" "$tree/tests/"; } &&
    install -m 755 "$build/$plugdir/blenvex" "$build/$plugdir/metrivex" "$tree/build/$plugdir/" &&
    install -D -m 755 "$build/batch_engine/vex-engine" "$tree/build/batch_engine/vex-engine" &&
    install -D -m 755 "$build/tests/tolerance_check" "$tree/build/tests/tolerance_check" &&
    install -D -m 644 "$build/gegl-0.4/plug-ins/vex-blenvex.so" "$tree/build/gegl-0.4/plug-ins/vex-blenvex.so" &&
    # the message catalogues built beside them
    cp -a "$build/$plugdir/locale" "$tree/build/$plugdir/" &&
    cp -a "$build/gegl-0.4/plug-ins/vex-blenvex-locale" "$tree/build/gegl-0.4/plug-ins/" || return 1
  # The GIMP 3 filter dialog's picture is taken by its test, which saves and
  # compares exact pixels with these two.
  if [ "$H_HOST" = 3 ]; then
    install -D -m 755 "$build/test-plugins-gimp3/raw_pixels" "$tree/build/test-plugins-gimp3/raw_pixels" &&
      install -D -m 755 "$build/tests/blenvex3_check" "$tree/build/tests/blenvex3_check"
  fi
}

# run LINE: runs a shell command line in the sandbox, output in
# $H_WORK/out and $H_WORK/err; returns its status.
run() {
  (cd "$tree" && timeout -k 10 600 bash -c "$1") >"$H_WORK/out" 2>"$H_WORK/err" </dev/null
}
out() { cat "$H_WORK/out"; }
show_run() {
  sed 's/^/    | /' "$H_WORK/out" "$H_WORK/err" | tail -n 30
}
# run_ok WHAT CMD: CMD must succeed.
run_ok() {
  run "$2"
  local status=$?
  if [ "$status" -eq 0 ]; then pass "$1"; return 0; fi
  fail "$1 (status $status)"
  show_run
  return 1
}

# The area the map sample's stated figures give, as the front-end prints
# it: pixels * (2.54 / dpi)^2 cm^2 on paper, times the scale's factor for
# the unit, truncated.
sheet_value() { sed -n "s/^$1=//p" "$src/samples/map-sheet.txt"; }
expected_sheet_area() {
  awk -v n="$(sheet_value pixels)" -v dpi="$(sheet_value dpi)" -v s="$(sheet_value scale)" 'BEGIN {
    if (s <= 10)          { f = 100 * s * s;                 u = "mm^2" }
    else if (s <= 100000) { f = (s / 100) * (s / 100);       u = "m^2" }
    else                  { f = (s / 100000) * (s / 100000); u = "km^2" }
    printf "%d %s\n", int(n * (2.54 / dpi) * (2.54 / dpi) * f), u }'
}

# Pixels that differ between two images of one size, as ImageMagick
# decodes them to 8-bit RGBA (two fully transparent pixels are alike,
# whatever their colour bytes), or a message when they cannot be compared.
# Counted here: the figure of ImageMagick's own "compare -metric AE" is a
# pixel count in version 6 but not in version 7.
pixels_differing() {
  local sa sb
  sa="$(size_of "$1")" sb="$(size_of "$2")"
  if [ -z "$sa" ] || [ "$sa" != "$sb" ]; then
    echo "not comparable: sizes '$sa' and '$sb'"
    return
  fi
  paste <(convert "$1" -depth 8 rgba:- | od -An -v -tu1 -w4) \
        <(convert "$2" -depth 8 rgba:- | od -An -v -tu1 -w4) |
    awk '!($4 == 0 && $8 == 0) && ($1 != $5 || $2 != $6 || $3 != $7 || $4 != $8) { n++ }
         END { print n + 0 }'
}
size_of() { convert "$1" -format '%wx%h' info: 2>/dev/null; }

libdir="$(pkg-config --variable=gimplibdir "$gimp_module" 2>/dev/null || echo /usr/lib/gimp/2.0)"
stage=""        # where make install is staged
profile=""      # the sandbox user's GIMP profile
deb=""          # the package make deb made

# --- how each command is run ------------------------------------------------

# steps_in FILE PATTERN...: each extended regular expression matches a line
# of FILE, in this order.
steps_in() {
  local file="$1" from=1 n p; shift
  for p in "$@"; do
    n="$(tail -n +"$from" "$file" | grep -nE -m1 -- "$p" | cut -d: -f1)"
    [ -n "$n" ] || { echo "    no line matching '$p' after line $((from - 1)) of:"; sed 's/^/    | /' "$file"; return 1; }
    from=$((from + n))
  done
}

# What a make target would run (make -n: nothing is run) installs what is
# missing and builds before it does its job.
check_recipe() {
  local target="$1" last="$2"
  run "make -n $target" || { fail "make -n $target"; show_run; return; }
  check "make $target: installs what is missing, builds, then $3" \
    steps_in "$H_WORK/out" '^scripts/install-deps$' '^cmake -S \. -B build ' '^cmake --build build( |$)' "$last"
}

do_demo() {
  check_recipe demo '^scripts/demo build$' "runs scripts/demo"
  run_ok "$1" "make -o demo-programs demo" || return
  local want got
  want="$(sed -E 's/done in [0-9.]+ s/done in N s/' <<<"${readme_output[$1]:-}" | sed '/^$/d')"
  got="$(out | grep '^demo: ' | sed -E 's/done in [0-9.]+ s/done in N s/')"
  check_eq "$1: prints what the README shows" "$want" "$got"
  check "$1: the README's area of the map sample is its stated pixels at its dpi and scale" \
    grep -qF "scale 1:$(sheet_value scale): $(expected_sheet_area)" <<<"$want"
  check "$1: the README states the map sample's dpi, scale and pixel count" \
    grep -qF "a scan at $(sheet_value dpi) dpi of a 1:$(sheet_value scale) map, with $(sheet_value pixels) red pixels" \
    <(readme_text)
  local art="$tree/samples/sailboat.png" side="$tree/out/sailboat-before-after.png"
  local w h
  w="$(convert "$art" -format %w info:)" h="$(convert "$art" -format %h info:)"
  check_eq "$1: the before/after picture is both images side by side with a 4-pixel gap, enlarged 4x" \
    "$((4 * (2 * w + 4)))x$((4 * h))" "$(size_of "$side")"
  check "$1: blenvex changed the pixel art" \
    test "$(pixels_differing "$art" "$tree/out/sailboat-smoothed.png")" -gt 0
}

do_make_test() {
  check_recipe test '^cd build && ctest( |$)' "runs ctest in the build folder"
  local registered
  registered="$(cd "$build" && ctest -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p')"
  check "$1: ctest runs the README tests" \
    test "$(grep -cxE 'readme_(commands|scriptfu|pictures)' <<<"$registered")" -eq 3
}

# `make fuzz` is not run here (it fuzzes for minutes): make -n shows that
# it builds the libFuzzer programs with clang in a build folder of their
# own and runs them for the README's time; ctest replays their corpora.
do_fuzz() {
  run "make -n fuzz FUZZ_SECONDS=20" || { fail "make -n fuzz"; show_run; return; }
  check "$1: installs what is missing, builds the fuzz programs with clang in build-fuzz, runs each 20 s" \
    steps_in "$H_WORK/out" '^scripts/install-deps$' \
    '^cmake -S \. -B build-fuzz .*-DCMAKE_CXX_COMPILER=clang\+\+ .*-DFUZZ_WITH_LIBFUZZER=ON' \
    '^cmake --build build-fuzz --target fuzzers( |$)' '^scripts/fuzz build-fuzz 20$'
  local registered
  registered="$(cd "$build" && ctest -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p')"
  check "$1: ctest replays the fuzz corpora" \
    test "$(grep -c '^fuzz_replay_' <<<"$registered")" -ge 3
}

do_install_user() {
  run_ok "$1" "make -o plugins install-user BUILD='$build'" || return
  profile="$HOME/.config/GIMP/$gimp_version"
  local p
  for p in blenvex metrivex; do
    check "$1: $p is at ~/.config/GIMP/$gimp_version/plug-ins/$p/$p, executable" \
      test -x "$profile/plug-ins/$p/$p" -a -f "$profile/plug-ins/$p/$p"
  done
  check "$1: the GEGL module is at ~/.local/share/gegl-0.4/plug-ins/vex-blenvex.so" \
    test -f "$HOME/.local/share/gegl-0.4/plug-ins/vex-blenvex.so"
}

# The gegl tool with the module make install-user put in the user's GEGL
# folder: blenvex's pixels, those of the demo's plug-in run.
do_gegl_tool() {
  rm -f "$tree/sailboat-gegl.png"
  run_ok "$1" "$1" || return
  check_eq "$1: the same pixels as the demo's blenvex run" 0 \
    "$(pixels_differing "$tree/out/sailboat-smoothed.png" "$tree/sailboat-gegl.png")"
  check_eq "$1: written with 16 bits a channel, as the README says" 16 \
    "$(identify -format '%z' "$tree/sailboat-gegl.png" 2>&1)"
}

# The tile smoothed by the front-end: the middle of nine copies of it
# smoothed by the plain rule, unlike the tile smoothed as a picture.
do_smooth_tile() {
  rm -rf "$tree/smoothed-tiles"
  run_ok "$1" "$1" || return
  check "$1: smoothed-tiles/tile.png is the tile's smoothing" \
    "$build/tests/blenvex_check" "$tree/samples/tile.png" "$tree/smoothed-tiles/tile.png" 0 0 \
    "$(identify -format %w "$tree/samples/tile.png")" "$(identify -format %h "$tree/samples/tile.png")" --tile
  (cd "$tree" && bin/blenvex-files -q --out "$H_WORK/untiled" samples/tile.png)
  check "$1: not what the tile smoothed as a picture gives" \
    test "$(pixels_differing "$H_WORK/untiled/tile.png" "$tree/smoothed-tiles/tile.png")" -gt 0
}

# The gegl tool with edges=wrap: the same pixels as the front-end's tile.
do_gegl_tile() {
  rm -f "$tree/tile-gegl.png"
  run_ok "$1" "$1" || return
  check_eq "$1: the same pixels as blenvex-files --tile" 0 \
    "$(pixels_differing "$tree/smoothed-tiles/tile.png" "$tree/tile-gegl.png")"
}

do_uninstall_user() {
  run_ok "$1" "make uninstall-user BUILD='$build'" || return
  check_eq "$1: no blenvex or metrivex left in the profile" "" \
    "$(find "$profile/plug-ins" -name blenvex -o -name metrivex 2>/dev/null)"
  check "$1: no GEGL module left in ~/.local/share/gegl-0.4/plug-ins" \
    test ! -e "$HOME/.local/share/gegl-0.4/plug-ins/vex-blenvex.so"
}

do_install_system() {
  stage="$H_WORK/stage"
  run_ok "$1 (staged with DESTDIR)" "make -o plugins install BUILD='$build' DESTDIR='$stage'" || return
  check_eq "$1: the two programs in the host's folder, plug-ins/NAME/NAME" \
    "$(printf '%s\n' "$libdir/plug-ins/blenvex/blenvex" "$libdir/plug-ins/metrivex/metrivex")" \
    "$(cd "$stage" && find . -type f -path "*/plug-ins/*" -not -path "*/locale/*" | sed 's/^\.//' | sort)"
  check "$1: their German catalogues beside them, plug-ins/NAME/locale/de/LC_MESSAGES" \
    test -f "$stage$libdir/plug-ins/blenvex/locale/de/LC_MESSAGES/metrivex-blenvex.mo" \
      -a -f "$stage$libdir/plug-ins/metrivex/locale/de/LC_MESSAGES/metrivex-blenvex.mo"
  check "$1: the commands in /usr/local/bin, with their man pages, as the README says" \
    test -x "$stage/usr/local/bin/blenvex-files" -a -x "$stage/usr/local/bin/metrivex-area" \
      -a -f "$stage/usr/local/share/man/man1/blenvex-files.1" -a -f "$stage/usr/local/share/man/man1/metrivex-area.1"
}

do_uninstall_sys() {
  run_ok "$1 (staged with DESTDIR)" "make uninstall BUILD='$build' DESTDIR='$stage'" || return
  check_eq "$1: nothing left of them" "" "$(cd "$stage" && find . -type f)"
}

do_make_deb() {
  run_ok "$1" "make -o plugins deb BUILD='$build'" || return
  local debs=("$build"/metrivex-blenvex_*.deb)
  if [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ]; then
    pass "$1: one package in the build folder, as the README's apt line names it"
    deb="${debs[0]}"
  else
    fail "$1: the README's apt line names the packages ${debs[*]}"
  fi
}

# The README line with sudo dropped, the build folder for ./build/ and
# --simulate: apt works out the install without doing it.
do_apt_install() {
  [ -n "$deb" ] || { fail "$1: no package to install"; return; }
  local line="${1#sudo }"
  line="${line/apt install/apt install --simulate}"
  line="${line//.\/build\//$build/}"
  run_ok "$1 (simulated)" "$line" || return
  check "$1: apt would install metrivex-blenvex from the package" \
    grep -qE '^Inst metrivex-blenvex ' "$H_WORK/out"
}

do_apt_remove() {
  [ -n "$deb" ] || { fail "$1: no package to name"; return; }
  check_eq "$1: names the package that make deb builds" \
    "$(dpkg-deb -f "$deb" Package)" "${1##* }"
}

do_fresh_check() {
  run_ok "$1: its help" "scripts/fresh-debian-check --help" || return
  check "$1: the help names --release and trixie" \
    grep -qE -- '--release +bookworm\|trixie' "$H_WORK/out"
  local r
  for r in trixie forky; do
    check "$1: CI runs make test with it in a fresh $r, warnings as errors" \
      grep -qxF "scripts/fresh-debian-check --release $r test WARNINGS_AS_ERRORS=ON" "$src/.ci/run"
  done
}

do_smooth_one() {
  rm -rf "$tree/smoothed"
  run_ok "$1" "$1" || return
  local in="$tree/samples/sailboat.png" res="$tree/smoothed/sailboat.png"
  check_eq "$1: smoothed/sailboat.png has the input's size" "$(size_of "$in")" "$(size_of "$res")"
  check_eq "$1: the same pixels as the demo's blenvex run" 0 \
    "$(pixels_differing "$tree/out/sailboat-smoothed.png" "$res")"
}

do_smooth_many() {
  rm -rf "$tree/smoothed"
  run_ok "$1" "$1" || return
  local f n=0
  for f in "$tree"/samples/*.png; do
    n=$((n + 1))
    check "$1: smoothed/${f##*/} written" test -s "$tree/smoothed/${f##*/}"
  done
  check_eq "$1: progress k/N name on stderr" "$(seq -f "%g/$n " 1 "$n")" \
    "$(grep -oE "^[0-9]+/$n " "$H_WORK/err")"
}

do_measure() {
  run_ok "$1" "$1" || return
  check_eq "$1: prints what the README shows" "${readme_output[$1]:-}" "$(out)"$'\n'
  check_eq "$1: the area is the map sample's stated pixels at its dpi and scale" \
    "samples/map-sheet.png: $(expected_sheet_area)" "$(out)"
}

# --- past one machine: the README's recipes for GNU parallel and a job
# array, run here. Without ssh, the machines parallel takes are this one
# (":"), as often as it is named: hosts.txt holds it twice, with 2 and 1 job
# slots, so the list is split over three jobs side by side (parallel leaves
# --transferfile and --return to remote machines, so the recipe that sends
# the files runs as on a shared folder). sbatch is a stand-in, which runs
# each job of the array in turn with its SLURM_ARRAY_TASK_ID. Each recipe's
# combined output must be that of one run over the same files.
many_env() {
  printf 'export PATH=%q:%q:"$PATH"; ' "$tree/bin" "$H_WORK/stand-ins"
}

do_many_list() {
  local f
  rm -rf "$tree/sheets"
  mkdir -p "$tree/sheets/north" "$H_WORK/stand-ins"
  # Six sheets, names with blanks among them, one in a sub-folder.
  for f in "sheet 1" "sheet 2" sheet3 "north/sheet 4"; do cp "$tree/samples/map-sheet.png" "$tree/sheets/$f.png"; done
  for f in "boat 5" boat6; do cp "$tree/samples/sailboat.png" "$tree/sheets/$f.png"; done
  {
    echo '#!/bin/sh'
    echo '# sbatch --wait --array=A-B --output=PATTERN --error=PATTERN --wrap=COMMAND:'
    echo '# each job in turn; %3a in a pattern is the job number in three digits.'
    echo 'for a in "$@"; do case "$a" in --array=*) r=${a#*=} ;; --output=*) o=${a#*=} ;; --error=*) e=${a#*=} ;; --wrap=*) w=${a#*=} ;; esac; done'
    echo 'for i in $(seq "${r%-*}" "${r#*-}"); do n=$(printf %03d "$i"); SLURM_ARRAY_TASK_ID=$i sh -c "$w" >"$(echo "$o" | sed "s/%3a/$n/g")" 2>"$(echo "$e" | sed "s/%3a/$n/g")"; done'
  } >"$H_WORK/stand-ins/sbatch"
  chmod 755 "$H_WORK/stand-ins/sbatch"
  run_ok "$1" "$1" || return
  check_eq "$1: the six sheets, one a line" 6 "$(grep -c '\.png$' "$tree/list.txt")"
}

# The area lines of one run over the list, and its results in $H_WORK/one.
one_run_areas() {
  (cd "$tree" && xargs -d '\n' -a list.txt bin/metrivex-area -q --dpi 150 --scale 50000 --colour ff0000)
}
one_run_smoothed() {
  rm -rf "$H_WORK/one"
  (cd "$tree" && xargs -d '\n' -a list.txt bin/blenvex-files -q --out "$H_WORK/one") &&
    (cd "$H_WORK/one" && find . -type f -print0 | sort -z | xargs -0 md5sum)
}

do_many_hosts() {
  run_ok "$1" "$1" || return
  check_eq "$1: three machines" "$(printf '%s\n' 8/node1 8/node2 4/:)" "$(cat "$tree/hosts.txt")"
  # Here: this machine, twice.
  printf '%s\n' 2/: 1/: >"$tree/hosts.txt"
}

do_many_areas() {
  run_ok "$1" "$(many_env)$1" || return
  local one
  one="$(one_run_areas)"
  check_eq "$1: the lines of one run over the list, in its order" "$one" "$(cat "$tree/areas.txt")"
  check_eq "$1: a line for every sheet" 6 "$(grep -c ': [0-9]* m^2$' "$tree/areas.txt")"
}

do_many_csv() {
  run_ok "$1" "$(many_env)$1" || return
  check_eq "$1: the table of one run over the list, its header once" \
    "$(cd "$tree" && xargs -d '\n' -a list.txt bin/metrivex-area -q --csv --dpi 150 --scale 50000 --colour ff0000)" \
    "$(cat "$tree/areas.csv")"
  check_eq "$1: the header and a row for every sheet" 7 "$(wc -l <"$tree/areas.csv")"
}

do_many_smooth() {
  rm -rf "$tree/smoothed"
  run_ok "$1" "$(many_env)$1" || return
  check_eq "$1: the results one run makes, and nothing else" "$(one_run_smoothed)" \
    "$(cd "$tree/smoothed" 2>/dev/null && find . -type f -print0 | sort -z | xargs -0 md5sum)"
}

do_many_split() {
  run_ok "$1" "$1" || return
  check_eq "$1: three parts" "part.000 part.001 part.002" "$(cd "$tree" && echo part.*)"
  check_eq "$1: which make up the list, in its order" "$(cat "$tree/list.txt")" \
    "$(cd "$tree" && cat part.000 part.001 part.002)"
}

do_many_array() {
  rm -f "$tree"/areas.???.txt "$tree"/areas.???.err
  run_ok "$1" "$(many_env)$1" || return
  check_eq "$1: one file of lines per job" 3 "$(cd "$tree" && ls areas.???.txt | wc -l)"
  check_eq "$1: and of messages, empty with -q when every file went through" "" \
    "$(cd "$tree" && cat areas.???.err)"
}

do_many_join() {
  run_ok "$1" "$1" || return
  check_eq "$1: the jobs' lines joined are one run's" "$(one_run_areas)" "$(cat "$tree/areas-array.txt")"
}

# The table of regions on the map sample: what the README shows, and the
# figures its generator states for each shape it drew (map-sheet.txt's
# shape= lines), at the 150 dpi the sheet stores, the areas worked out
# here from the pixel counts.
do_regions() {
  run_ok "$1" "$1" || return
  check_eq "$1: prints what the README shows" "${readme_output[$1]:-}" "$(out)"$'\n'
  local want="file,colour,region,pixels,area,unit,left,top,width,height,centre_x,centre_y"
  local colour number pixels rest
  while IFS=, read -r colour number pixels rest; do
    want+=$'\n'"samples/map-sheet.png,$colour,$number,$pixels,$(awk -v n="$pixels" -v s="$(sheet_value scale)" \
      'BEGIN { printf "%.3f", n / ((150 / 2.54) * (150 / 2.54)) * (s / 100) * (s / 100) }'),m^2,$rest"
  done < <(sed -n 's/^shape=//p' "$src/samples/map-sheet.txt")
  check_eq "$1: the regions are the shapes the map sample's generator drew" "$want" "$(out)"
  check_eq "$1: the sheet's stated dpi is the one it stores" 150 "$(sheet_value dpi)"
}

# The scan sample measured: what the README shows, and each colour's area
# from the tests' plain reference of the rule (tolerance_check) on the
# same file, at the stored 150 dpi and 1:50000; the painted sheet's areas
# the README gives beside them, from its stated pixel counts.
do_scan() {
  run_ok "$1" "$1" || return
  check_eq "$1: prints what the README shows" "${readme_output[$1]:-}" "$(out)"$'\n'
  local t=0 n=1 unit="" want="" colour pixels
  if [[ $1 == *--tolerance* ]]; then
    t="$(sed 's/.*--tolerance \([^ ]*\).*/\1/' <<<"$1")"
    n="$(sed 's/.*--min-region \([^ ]*\).*/\1/' <<<"$1")"
    unit=ha
  fi
  "$build/tests/tolerance_check" measure "$src/samples/map-scan.jpg" "$t" "$n" ff0000 0000ff >"$H_WORK/ref" ||
    { fail "$1: the reference did not run"; return; }
  while read -r _ colour pixels; do
    want+="samples/map-scan.jpg $colour: $(awk -v c="$pixels" -v u="$unit" 'BEGIN {
      m2 = c / ((150 / 2.54) * (150 / 2.54)) * 500 * 500
      if (u == "ha") printf "%.4f ha", m2 / 10000; else printf "%d m^2", int(m2) }')"$'\n'
  done < <(grep '^pixels ' "$H_WORK/ref")
  check_eq "$1: the areas are those of the reference's pixels" "$want" "$(out)"$'\n'
  if [ "$unit" = ha ]; then
    local sheet
    sheet="$(awk -v r="$(sheet_value pixels)" -v b="$(sheet_value pixels2)" 'BEGIN {
      f = (2.54 / 150) * (2.54 / 150) * 500 * 500 / 10000
      printf "The painted sheet holds %.4f ha of red and %.4f ha of blue.", r * f, b * f }')"
    check "$1: the README gives the painted sheet's areas ($sheet)" \
      grep -qF "$sheet" <(readme_text)
  fi
}

declare -A help_text=()
do_help() {
  local prog="${1%% *}"
  prog="${prog#bin/}"
  run_ok "$1" "$1" || return
  check "$1: starts with its usage" grep -q "^Usage: $prog " "$H_WORK/out"
  help_text[$prog]="$(out)"
}

list_fault_checked=0
do_list_plugins() {
  # A plug-in that lost its executable bit, as the README's check finds it.
  chmod 644 "$profile/plug-ins/metrivex/metrivex"
  run_ok "$1" "$1" || return
  check "$1: shows the program without its executable bit" \
    grep -qE '^-rw-r--r-- .*/plug-ins/metrivex/metrivex$' "$H_WORK/out"
  check "$1: shows the runnable program" \
    grep -qE '^-rwxr-xr-x .*/plug-ins/blenvex/blenvex$' "$H_WORK/out"
  # GIMP passes it over without a word.
  if [ "$H_HOST" = 3 ]; then
    run "'$H_GIMP_CONSOLE' -i -d -f --quit"
  else
    run "'$H_GIMP_CONSOLE' -i -d -f -b '(gimp-quit 0)'"
  fi
  check "a program without its executable bit is not registered by GIMP" \
    test -z "$(grep -E 'plug-in-def.*metrivex' "$profile/pluginrc" 2>/dev/null)"
  check "...and GIMP says nothing about it" \
    test -z "$(grep metrivex "$H_WORK/out" "$H_WORK/err")"
  list_fault_checked=1
}

do_make_runnable() {
  run_ok "$1" "$1" || return
  local p
  for p in blenvex metrivex; do
    check_eq "$1: $p is 755" 755 "$(stat -c %a "$profile/plug-ins/$p/$p")"
  done
}

# A copy for all users (make install, staged) on GIMP's plug-in path after
# the user's folder stands in for the host's folder, so the user's copies
# hide it, as the README describes.
do_duplicates() {
  [ -n "$stage" ] || { fail "$1: no staged system install to hide"; return; }
  local folder="$stage$libdir/plug-ins"
  # ${gimp_dir} and ${gimp_plug_in_dir} are GIMP's own, for gimprc.
  # shellcheck disable=SC2016
  printf '(plug-in-path "${gimp_dir}/plug-ins:%s:${gimp_plug_in_dir}/plug-ins")\n' "$folder" \
    >"$profile/gimprc"
  run "$1"
  local p
  for p in blenvex metrivex; do
    check "$1: shows GIMP skipping the hidden $p" \
      grep -qxF "Skipping duplicate plug-in: '$folder/$p/$p'" "$H_WORK/out"
  done
}

do_registered() {
  run_ok "$1" "$1" || return
  local p
  for p in blenvex metrivex; do
    check "$1: shows GIMP took the user's $p" \
      grep -qF "(plug-in-def \"\${gimp_dir}/plug-ins/$p/$p\"" "$H_WORK/out"
  done
}

do_pictures() {
  run_ok "$1" "$1" || return
  local fresh="$tree/docs/blenvex-before-after.png" committed="$src/docs/blenvex-before-after.png"
  check_eq "$1: the before/after picture is the demo's" 0 \
    "$(pixels_differing "$tree/out/sailboat-before-after.png" "$fresh")"
  check_eq "$1: the committed before/after picture shows what blenvex does now" 0 \
    "$(pixels_differing "$committed" "$fresh")"
  check_eq "$1: the committed tile picture shows what blenvex does now" 0 \
    "$(pixels_differing "$src/docs/blenvex-tile.png" "$tree/docs/blenvex-tile.png")"
  check_eq "$1: the committed picture of what a tolerance counts is the reference's now" 0 \
    "$(pixels_differing "$src/docs/metrivex-scan-counted.png" "$tree/docs/metrivex-scan-counted.png")"
  local size w h dialog=metrivex-dialog.png
  [ "$H_HOST" = 3 ] && dialog=metrivex-dialog-gimp3.png
  size="$(size_of "$tree/docs/$dialog")"
  w="${size%x*}" h="${size#*x}"
  check "$1: the dialog screenshot is the window, not the screen ($size)" \
    test "${w:-0}" -ge 120 -a "${w:-0}" -le 480 -a "${h:-0}" -ge 120 -a "${h:-0}" -le 480
  if [ "$H_HOST" = 3 ]; then
    check_eq "$1: the filter dialog's picture is GIMP's window" 1200x860 \
      "$(size_of "$tree/docs/blenvex-filter-gimp3.png")"
  fi
}

# --- the README's inline code -----------------------------------------------

# other_host_test NAME: NAME is not a test of this build, but one that a
# fragment registers only for the GIMP this build lacks (a fragment that
# names HAVE_GIMP2 or HAVE_GIMP3), so another machine runs it. A
# sanitizer variant NAME_asan counts with its add_dual_test.
other_host_test() {
  local name="$1" base="${1%_asan}" lacking f
  if [ "$H_HOST" = 3 ]; then lacking=HAVE_GIMP2; else lacking=HAVE_GIMP3; fi
  while IFS= read -r f; do
    grep -qF "$lacking" "$f" || continue
    grep -qE "add_test\(NAME $name(\\\$\{| |\)|$)|add_dual_test\($base( |\)|$)" "$f" && return 0
  done < <(find "$src/tests" "$src/bench" -name '*.cmake')
  return 1
}

# Inline code that a reader may take for a command or a call must be one
# the blocks run; paths into the project must exist; test names must be
# ctest's; front-end options must be in their --help.
check_spans() {
  local -A is_cmd=() is_form=()
  local c kind line section text
  for c in "${readme_cmds[@]}"; do is_cmd[$c]=1; done
  while IFS=$'\t' read -r kind line text; do
    [ "$kind" = form ] && is_form[$text]=1
  done < <(readme_awk forms)
  local registered
  registered="$(cd "$build" && ctest -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p')"
  local bad=()
  while IFS=$'\t' read -r kind line section text; do
    if [ "$kind" = split ]; then
      bad+=("$line: inline code across lines"); continue
    fi
    local first="${text%% *}"
    case "$text" in
      "("*" "*)
        [ -n "${is_form[$(tr -s ' ' <<<"$text")]:-}" ] ||
          bad+=("$line: \`$text\` is no form of the scheme blocks") ;;
      *" "*)
        case "$first" in
          make | sudo | apt | apt-get | gimp | gimp-console | gimp-console-* | pkg-config | ctest | cmake | \
          chmod | ls | grep | xvfb-run | bin/* | scripts/*)
            [ -n "${is_cmd[$text]:-}" ] ||
              bad+=("$line: \`$text\` is no command of the sh blocks") ;;
        esac ;;
      Makefile | edge_smooth/* | area_measure/* | bin/* | scripts/* | samples/* | \
      docs/* | tests/* | bench/* | cmake/*)
        [ -e "$src/$text" ] || bad+=("$line: \`$text\` does not exist") ;;
    esac
    if [ "$section" = "The tests" ] && [[ $text =~ ^[a-z][a-z0-9]*(_[a-z0-9]+)+$ ]]; then
      grep -qxF "$text" <<<"$registered" || other_host_test "$text" ||
        bad+=("$line: \`$text\` is not a ctest test")
    fi
    # The options quoted on the commands' page, and in a README section
    # about the commands, are theirs.
    if { [[ $line == docs/commands.md:* ]] || [[ $section == "The commands"* ]]; } && [[ $text == -* ]]; then
      grep -qE -- "(^|[ ,])$first([ ,=]|$)" <<<"${help_text[blenvex-files]:-}${help_text[metrivex-area]:-}" ||
        bad+=("$line: option $first is in neither front-end's --help")
    fi
  done < <(readme_awk spans)
  check_eq "inline code: commands, calls, paths, test names and options are real" "" \
    "$(printf '%s\n' "${bad[@]}" | sed '/^$/d')"
}

check_fences_and_links() {
  local kind line text bad=()
  while IFS=$'\t' read -r kind line text; do
    case "$kind" in
      fence)
        case "$text" in
          sh$'\t'any | text$'\t'any | scheme$'\t'any) ;;
          sh$'\t'gimp[23] | text$'\t'gimp[23] | scheme$'\t'gimp[23]) ;;
          *) bad+=("$line: a \`\`\`${text/$'\t'/ } block") ;;
        esac ;;
      indented) bad+=("$line: an indented code block") ;;
      unclosed) bad+=("$line: an unclosed block") ;;
    esac
  done < <(readme_awk fences)
  check_eq "code blocks are all sh, text or scheme, fenced" "" "$(printf '%s\n' "${bad[@]}" | sed '/^$/d')"
  bad=()
  # The headings a link may name after its #: "FILE#ANCHOR".
  local -A anchors=()
  local file slug
  while IFS=$'\t' read -r kind file slug; do
    anchors[$file#$slug]=1
  done < <(readme_awk heads)
  local page target path
  while IFS=$'\t' read -r kind line text; do
    case "$text" in http://* | https://*) continue ;; esac
    # A target is relative to its page's folder.
    page="${line%:*}" target="${text%%#*}"
    if [ -z "$target" ]; then
      path="$page"
    else
      path="$(realpath -m --relative-to="$src" "$src/$(dirname "$page")/$target")"
    fi
    if [ ! -e "$src/$path" ]; then
      bad+=("$line: link to $text")
    elif [[ $text == *"#"* ]] && [[ $path == *.md ]] && [ -z "${anchors[$path#${text#*#}]:-}" ]; then
      bad+=("$line: link to $text: no such heading in $path")
    fi
  done < <(readme_awk links)
  check_eq "links and pictures point at files of the project, and at headings in them" "" \
    "$(printf '%s\n' "${bad[@]}" | sed '/^$/d')"
}

# The figures the README quotes under Benchmarks (a "## Benchmarks" section
# of any page) are bench/README.md's.
check_bench_figures() {
  local figures missing=() f
  figures="$(cd "$src" && awk 'FNR == 1 { on = 0 } /^## /{on = ($0 == "## Benchmarks")} on' "${readme_pages[@]}" |
             grep -oE '[0-9]+x[0-9]+|[0-9]+\.[0-9]+' | sort -u)"
  check "the README quotes benchmark figures" test -n "$figures"
  for f in $figures; do
    grep -qF -- "$f" "$src/bench/README.md" || missing+=("$f")
  done
  check_eq "the README's benchmark figures are in bench/README.md" "" \
    "$(printf '%s\n' "${missing[@]}" | sed '/^$/d')"
}

# --- the parts -----------------------------------------------------------------

# Runs the table's commands of one part, in the table's order.
run_table_part() {
  local c
  for c in "${table_cmds[@]}"; do
    if [ "${table_part[$c]}" != "$1" ] || [ -z "${readme_cmd_line[$c]:-}" ]; then
      continue
    fi
    # A command runs where any block that holds it is for this GIMP.
    case " ${readme_cmd_host[$c]} " in
      *" any "* | *" gimp$H_HOST "*) ;;
      *) echo "# ${readme_cmd_line[$c]}: not for this GIMP: $c"; continue ;;
    esac
    echo "# ${readme_cmd_line[$c]}: $c"
    "do_${table_fn[$c]}" "$c"
  done
}

run_part_commands() {
  check_fences_and_links
  check_bench_figures
  make_tree || { fail "cannot make the sandbox"; return; }
  run_table_part commands
  check "the missing executable bit was shown before the README's chmod" test "$list_fault_checked" = 1
  check_spans
}

run_part_scriptfu() {
  local cases="$H_WORK/readme-cases.scm" n
  if ! readme_awk scheme "$H_HOST" >"$cases"; then
    fail "the README's scheme blocks read as forms"
    return
  fi
  n="$(grep -c '^(readme-case ' "$cases")"
  check "the README has Script-Fu forms to run ($n)" test "$n" -gt 0
  check "some of them state what they give" grep -q "^(readme-case [^ ]* 'value " "$cases"
  check "some of them state the error they get" grep -q "^(readme-case [^ ]* 'error " "$cases"
  harness_profile "$H_WORK/profile" "$build/$plugdir/blenvex" "$build/$plugdir/metrivex" ||
    { fail "cannot make the GIMP profile"; return; }
  # GIMP 3's forms use the live filter too: its module where a user install
  # puts it.
  if [ "$H_HOST" = 3 ]; then
    harness_gegl_module "$H_WORK/profile" "$build/gegl-0.4/plug-ins/vex-blenvex.so" ||
      { fail "cannot put the GEGL module into the profile"; return; }
  fi
  harness_batch "$H_WORK/profile" "$H_WORK/gimp.log" "$src/tests/gimp/lib.scm" "$here/readme.scm" "$cases"
  local status=$?
  if harness_judge "$H_WORK/gimp.log" --status "$status" --plugin blenvex --plugin metrivex --expect "$n"; then
    pass "every Script-Fu form of the README gives what it says"
  else
    fail "every Script-Fu form of the README gives what it says"
  fi
}

run_part_pictures() {
  make_tree || { fail "cannot make the sandbox"; return; }
  run_table_part pictures
}

harness_init || exit 1
isolate
read_commands
read_table
check_table
case "$part" in
  commands) run_part_commands ;;
  scriptfu) run_part_scriptfu ;;
  pictures) run_part_pictures ;;
  *) echo "$0: unknown part $part" >&2; exit 2 ;;
esac
finish
