#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The GIMP finder (bin/lib/gimp-find.sh) on systems made of small fake
# programs on PATH: each fake gimp-console or gimp answers --version as
# GIMP does, a fake pkg-config knows the libgimp versions the row gives.
# The rows are the systems it must tell apart: Debian 12, where
# gimp-console is GIMP 2.10; Debian 13 and forky, where it is GIMP 3.0 and
# 3.2; several GIMPs at once; names that are not GIMP. Then the front-ends'
# GIMP route over the same systems (which GIMP, and the user's plug-in
# folder it looks in), and the Makefile's profile when there is no build.
#   gimp_find_test.sh
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../.." && pwd)"
# shellcheck source=../lib/testlib.sh
source "$here/../lib/testlib.sh"
tl_init gimp-find-test || exit 1
tl_isolate "$TL_WORK"
W="$TL_WORK"

# The tools the finder, the front-ends' library and make use, and nothing
# named gimp*.
mkdir -p "$W/tools"
for t in bash sh env timeout readlink dirname basename mkdir cat sed make grep; do
  ln -s "$(command -v "$t")" "$W/tools/$t"
done
cat >"$W/tools/pkg-config" <<'EOF'
#!/bin/sh
# Answers from $FAKE_PKG, lines "MODULE VERSION".
want=""
case "$1" in
  --modversion) want=version ;;
  --exists) want=exists ;;
  --variable=gimplibdir) want=libdir ;;
  *) exit 1 ;;
esac
shift
for m in "$@"; do
  v=$(sed -n "s/^$m //p" "$FAKE_PKG" 2>/dev/null)
  [ -n "$v" ] || exit 1
  case $want in
    version) echo "$v" ;;
    libdir) echo "/usr/lib/fake/gimp/${m#gimp-}" ;;
  esac
done
EOF
chmod +x "$W/tools/pkg-config"

# make_system DIR ITEM...: a system in DIR, with the folders DIR/local
# and DIR/usr (PATH is DIR/local:DIR/usr:tools). Each ITEM is one of
#   usr/NAME=VERSION   a GIMP program that says it is VERSION
#   usr/NAME=-         a program of that name that is not GIMP
#   usr/NAME:644=V     the same, but not executable
#   usr/NAME>TARGET    a symbolic link, as Debian's gimp-console -> gimp-console-3.2
#   pkg:MODULE=V       pkg-config's version for MODULE
make_system() {
  local dir="$1" item path mode
  shift
  rm -rf "$dir"
  mkdir -p "$dir/local" "$dir/usr"
  : >"$dir/pkg"
  for item in "$@"; do
    case "$item" in
      pkg:*=*)
        item="${item#pkg:}"
        echo "${item%%=*} ${item#*=}" >>"$dir/pkg"
        # The development files come as a set.
        [ "${item%%=*}" = gimp-3.0 ] && printf 'gimpui-3.0 x\ngtk+-3.0 x\n' >>"$dir/pkg"
        [ "${item%%=*}" = gimp-2.0 ] && printf 'gimpui-2.0 x\ngtk+-2.0 x\n' >>"$dir/pkg" ;;
      *">"*)
        ln -s "${item#*>}" "$dir/${item%%>*}" ;;
      *=-)
        path="$dir/${item%=-}"
        printf '#!/bin/sh\necho "not an image editor"\n' >"$path"
        chmod 755 "$path" ;;
      *=*)
        path="$dir/${item%%=*}" mode=755
        if [[ $path == *:* ]]; then mode="${path##*:}" path="${path%:*}"; fi
        printf '#!/bin/sh\necho "GNU Image Manipulation Program version %s"\n' "${item#*=}" >"$path"
        chmod "$mode" "$path" ;;
    esac
  done
}

# in_system DIR COMMAND...: COMMAND with that system's PATH and pkg-config.
in_system() {
  local dir="$1"
  shift
  env -u GIMP_CONSOLE -u GIMP_BATCH_PLUGINS PATH="$dir/local:$dir/usr:$W/tools" FAKE_PKG="$dir/pkg" "$@"
}

# The systems, by name.
declare -A system=(
  [bookworm]="usr/gimp-console-2.10=2.10.34 usr/gimp-console>gimp-console-2.10 usr/gimp-2.10=2.10.34 usr/gimp>gimp-2.10 pkg:gimp-2.0=2.10.34"
  [trixie]="usr/gimp-console-3.0=3.0.4 usr/gimp-console-3>gimp-console-3.0 usr/gimp-console>gimp-console-3.0 usr/gimp-3.0=3.0.4 usr/gimp-3>gimp-3.0 usr/gimp>gimp-3.0 pkg:gimp-3.0=3.0.4"
  [forky]="usr/gimp-console-3.2=3.2.6 usr/gimp-console-3>gimp-console-3.2 usr/gimp-console>gimp-console-3.2 usr/gimp-3.2=3.2.6 usr/gimp-3>gimp-3.2 usr/gimp>gimp-3.2 pkg:gimp-3.0=3.2.6"
  # Debian 12 with a GIMP 3.2 of one's own in /usr/local.
  [bookworm+local32]="usr/gimp-console-2.10=2.10.34 usr/gimp-console>gimp-console-2.10 usr/gimp-2.10=2.10.34 usr/gimp>gimp-2.10 local/gimp-console-3.2=3.2.6 local/gimp-3.2=3.2.6"
  # GIMP 3.0 and 3.2 side by side; which libgimp the build has decides.
  [both3-dev30]="usr/gimp-console-3.0=3.0.4 usr/gimp-3.0=3.0.4 local/gimp-console-3.2=3.2.6 local/gimp-3.2=3.2.6 pkg:gimp-3.0=3.0.4"
  [both3-dev32]="usr/gimp-console-3.0=3.0.4 usr/gimp-3.0=3.0.4 local/gimp-console-3.2=3.2.6 local/gimp-3.2=3.2.6 pkg:gimp-3.0=3.2.6"
  [both3-nodev]="local/gimp-console-3.0=3.0.4 usr/gimp-console-3.2=3.2.6 usr/gimp-console-3.10=3.10.1 usr/gimp-3.2=3.2.6"
  # A gimp-console that is not GIMP, before the real one.
  [impostor]="local/gimp-console=- usr/gimp-console-3.0=3.0.4 usr/gimp-3.0=3.0.4"
  # Names that look right but do not run, or are not GIMP 3.
  [unrunnable]="local/gimp-console-3.2:644=3.2.6 usr/gimp-console-3=2.10.34 usr/gimp-console-3.0=3.0.4"
  # The window program of another version than the console.
  [gui-other]="usr/gimp-console-3.2=3.2.6 usr/gimp-3.0=3.0.4"
  # Only the development files.
  [dev-only]="pkg:gimp-3.0=3.2.6"
  [nothing]=""
)

# each_row CHECK ROW...: for each ROW, "SYSTEM|FIELD|...", runs CHECK with
# the system's folder (below $W/sys) and the row's fields.
each_row() {
  local check="$1" row fields
  shift
  for row in "$@"; do
    IFS='|' read -r -a fields <<<"$row"
    "$check" "$W/sys/${fields[0]}" "${fields[@]}"
  done
}

echo "# gf_find [MAJOR]: major version series console gui"
# Rows: SYSTEM|MAJOR (or auto)|what gf_find sets, or "none".
rows=(
  "bookworm|auto|2 2.10.34 2.10 usr/gimp-console-2.10 usr/gimp-2.10"
  "bookworm|3|none"
  "trixie|auto|3 3.0.4 3.0 usr/gimp-console-3.0 usr/gimp-3.0"
  "trixie|2|none"
  "forky|auto|3 3.2.6 3.2 usr/gimp-console-3.2 usr/gimp-3.2"
  "forky|3|3 3.2.6 3.2 usr/gimp-console-3.2 usr/gimp-3.2"
  "bookworm+local32|auto|2 2.10.34 2.10 usr/gimp-console-2.10 usr/gimp-2.10"
  "bookworm+local32|3|3 3.2.6 3.2 local/gimp-console-3.2 local/gimp-3.2"
  "both3-dev30|3|3 3.0.4 3.0 usr/gimp-console-3.0 usr/gimp-3.0"
  "both3-dev32|3|3 3.2.6 3.2 local/gimp-console-3.2 local/gimp-3.2"
  "both3-nodev|3|3 3.10.1 3.10 usr/gimp-console-3.10 -"
  "impostor|auto|3 3.0.4 3.0 usr/gimp-console-3.0 usr/gimp-3.0"
  "unrunnable|auto|3 3.0.4 3.0 usr/gimp-console-3.0 -"
  "gui-other|3|3 3.2.6 3.2 usr/gimp-console-3.2 -"
  "dev-only|3|none"
  "nothing|auto|none"
)
find_row() {
  local dir="$1" name="$2" major="$3" want="$4" got
  # shellcheck disable=SC2086 # the system's specs are words
  make_system "$dir" ${system[$name]}
  [ "$major" = auto ] && major=""
  got="$(in_system "$dir" bash -c 'source "$1"; gf_find $2 || { echo none; exit; }
           gui="${GF_GUI#"$3"/}"
           echo "$GF_MAJOR $GF_VERSION $GF_SERIES ${GF_CONSOLE#"$3"/} ${gui:--}"' \
         find "$src/bin/lib/gimp-find.sh" "$major" "$dir")"
  tl_check_eq "$name, gf_find ${major:-(any)}" "$want" "$got"
}
each_row find_row "${rows[@]}"

echo "# gf_profile_series MAJOR: GIMP's own answer, else its libgimp's"
rows=(
  "forky|3|3.2"
  "both3-dev30|3|3.0"
  "both3-nodev|3|3.10"
  "dev-only|3|3.2"
  "bookworm|2|2.10"
  "nothing|3|none"
)
profile_row() {
  local dir="$1" name="$2" major="$3" want="$4" got
  got="$(in_system "$dir" bash "$src/bin/lib/gimp-find.sh" --major "$major" profile 2>/dev/null || echo none)"
  tl_check_eq "$name, the profile for GIMP $major" "$want" "$got"
}
each_row profile_row "${rows[@]}"

echo "# the front-ends' GIMP route: the GIMP, its major, its profile, the user's plug-in folder"
# Rows: SYSTEM|GIMP_CONSOLE (or -)|what the front-end takes, or its error.
rows=(
  "bookworm|-|usr/gimp-console-2.10 2 2.10 .config/GIMP/2.10/plug-ins"
  "forky|-|usr/gimp-console-3.2 3 3.2 .config/GIMP/3.2/plug-ins"
  "trixie|-|usr/gimp-console-3.0 3 3.0 .config/GIMP/3.0/plug-ins"
  "bookworm+local32|-|usr/gimp-console-2.10 2 2.10 .config/GIMP/2.10/plug-ins"
  "bookworm+local32|local/gimp-console-3.2|local/gimp-console-3.2 3 3.2 .config/GIMP/3.2/plug-ins"
  # A wrapper without a version in its name: the one GIMP the system has.
  "forky|local/wrapper|local/wrapper 3 3.2 .config/GIMP/3.2/plug-ins"
  # With both, the wrapper itself is asked (it passes --version on).
  "bookworm+local32|local/wrapper|local/wrapper 2 2.10 .config/GIMP/2.10/plug-ins"
  "nothing|-|demo: gimp-console not found: install GIMP 2.10 or 3 (Debian: apt-get install gimp), or name it in GIMP_CONSOLE"
)
frontend_row() {
  local dir="$1" name="$2" console="$3" want="$4" got
  rm -f "$dir/local/wrapper"
  printf '#!/bin/sh\nexec gimp-console "$@"\n' >"$dir/local/wrapper"
  chmod 755 "$dir/local/wrapper"
  [ "$console" = - ] && console="" || console="$dir/$console"
  got="$(in_system "$dir" env ${console:+GIMP_CONSOLE="$console"} HOME="$HOME" bash -c '
           source "$1"; gf_batch_gimp || { echo "demo: $REPLY"; exit 2; }
           echo "${GF_CONSOLE#"$2"/} $GF_MAJOR $GF_SERIES \
$(gf_plugin_search_path "" "" | sed -n "s|^$HOME/||p")"' \
         frontend "$src/bin/lib/gimp-find.sh" "$dir" 2>&1)"
  tl_check_eq "$name, front-end with GIMP_CONSOLE=${console:-(unset)}" "$want" "$got"
}
each_row frontend_row "${rows[@]}"

echo "# make uninstall-user without a build: the profile of the GIMP there"
rows=(
  "forky|.config/GIMP/3.2"
  "trixie|.config/GIMP/3.0"
  "bookworm|.config/GIMP/2.10"
  "dev-only|.config/GIMP/3.2"
)
uninstall_row() {
  local dir="$1" name="$2" want="$3" got
  got="$(cd "$src" && in_system "$dir" HOME="$HOME" make -n -s uninstall-user BUILD="$W/no-build" 2>&1 |
         sed -n "s|^scripts/remove-plugins \"$HOME/\\([^\"]*\\)\".*|\\1|p")"
  tl_check_eq "$name: make uninstall-user removes from ~/$want" "$want" "$got"
}
each_row uninstall_row "${rows[@]}"

tl_finish
