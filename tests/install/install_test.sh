#!/usr/bin/env bash
# The installed program and the Debian package, checked as a user installing them would:
#   install_test.sh BUILD_DIR PROBE SOURCE_DIR
# cmake --install into a temporary root, the installed files, the program run from there in
# batch mode and headless (through PROBE, standing in for it beside it), where it wrote;
# then cpack's package: its file list, its control data, the program run from its contents.
set -uo pipefail
build=$1
probe=$2
src=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The files an installation has, below its prefix.
expected_files() {
  local f
  printf '%s\n' bin/plotix share/applications/plotix.desktop \
    share/icons/hicolor/scalable/apps/plotix.svg share/man/man1/plotix.1.gz \
    share/doc/plotix/copyright share/doc/plotix/changelog.Debian.gz \
    share/plotix/plotix.HLP share/plotix/SAVE/standard.ini share/mime/packages/plotix.xml
  for f in TRIP LITT SANS GOTH SCRI SIMP TSCR LCOM EURO BOLD CGA EGAVGA IBM8514; do
    echo "share/plotix/$f.ZUL"
  done
}
expected_files | sort >"$work/expected.list"

# check_tree PREFIX_DIR NAME: the installed files, the same as the build made them.
check_tree() {
  local prefix=$1 name=$2 f
  (cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/$name.list"
  diff "$work/expected.list" "$work/$name.list" >"$work/$name.diff" || {
    fail "$name: installed files differ from the expected list"
    cat "$work/$name.diff" >&2
  }
  for f in "$build"/*.ZUL "$build/plotix.HLP"; do
    cmp -s "$f" "$prefix/share/plotix/$(basename "$f")" || fail "$name: $(basename "$f") differs from the build's"
  done
  [[ -x $prefix/bin/plotix ]] || fail "$name: bin/plotix is not executable"
  # The default settings as the program writes its files: CP866, CR LF.
  local ini=$prefix/share/plotix/SAVE/standard.ini
  iconv -f UTF-8 -t CP866 "$src/dist/standard.ini" | sed 's/$/\r/' | cmp -s - "$ini" ||
    fail "$name: SAVE/standard.ini is not the CP866 CR LF form of dist/standard.ini"
}

# Everything below a directory with its checksum: to see that a run changed nothing there.
snapshot() {
  (cd "$1" && find . -print0 | sort -z | xargs -0 -I{} sh -c 'if [ -f "{}" ]; then md5sum "{}"; else echo "{}"; fi')
}

# run_installed PREFIX_DIR NAME: the program and the probe from the installation.
run_installed() {
  local prefix=$1 name=$2
  local home=$work/$name-home
  mkdir -p "$home" "$work/$name-tmp" "$work/$name-cwd"
  # The user's directories where the desktop keeps them (no XDG variables set).
  local noxdg=(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_STATE_HOME)
  snapshot "$prefix" >"$work/$name.before"

  # Batch mode, started through PATH from another directory.
  (cd "$work/$name-cwd" && "${noxdg[@]}" HOME="$home" PATH="$prefix/bin:$PATH" \
    plotix --batch --demo >"$work/$name.table" 2>"$work/$name.table.err")
  local rc=$?
  [[ $rc == 0 ]] || fail "$name: plotix --batch --demo exit status $rc: $(cat "$work/$name.table.err")"
  cmp -s "$src/tests/e2e/sample_table.txt" "$work/$name.table" || fail "$name: the batch table differs"

  # The program itself started headless: its input script runs out while it waits, and it
  # ends through its normal exit path, writing only below the user's home and the
  # temporary directory. (Until the interactive program is built, it says so and stops.)
  printf '# nothing is typed\n' >"$work/$name.script"
  (cd "$work/$name-cwd" && "${noxdg[@]}" HOME="$home" TEMP="$work/$name-tmp" PLOTIX_VIDEO=headless \
    PLOTIX_INPUT="$work/$name.script" "$prefix/bin/plotix" >"$work/$name.start" 2>&1)
  rc=$?
  if ! grep -q 'interactive program is not part of this build' "$work/$name.start"; then
    [[ $rc == 3 ]] || fail "$name: the headless start ended with $rc: $(tail -5 "$work/$name.start")"
    grep -q 'input script exhausted' "$work/$name.start" || fail "$name: the headless start did not run its script"
  fi
  [[ -z $(ls -A "$work/$name-cwd") ]] || fail "$name: the program wrote into the directory it was started from"

  # A headless start of the modules that find the program's files.
  cp "$probe" "$prefix/bin/install_probe"
  (cd "$work/$name-cwd" && "${noxdg[@]}" HOME="$home" TEMP="$work/$name-tmp" PLOTIX_VIDEO=headless \
    "$prefix/bin/install_probe" >"$work/$name.probe" 2>&1)
  rc=$?
  rm -f "$prefix/bin/install_probe"
  local data user state
  data=$(cd "$prefix/share/plotix" && pwd -P)
  user=$(cd "$home" && pwd -P)/.config/plotix
  state=$(cd "$home" && pwd -P)/.local/state/plotix
  cat >"$work/$name.probe.expected" <<EOF
data $data
user $user
help 0 $data/plotix.HLP
bgidir $(printf '%s' "C:$user/" | tr / '\\')
graph 0 640x480
font 0
settings 0
log
EOF
  [[ $rc == 0 ]] || fail "$name: the probe's exit status $rc"
  diff "$work/$name.probe.expected" "$work/$name.probe" >&2 || fail "$name: the headless start found other files"
  # What it wrote is in the user's directories: the log where logs are kept, the settings
  # (made from the defaults) where settings are.
  grep -q "install probe" "$state/plotix.err" 2>/dev/null || fail "$name: no error log in $state"
  [[ ! -e $user/plotix.err ]] || fail "$name: an error log among the settings in $user"
  [[ ! -e $home/.local/share/plotix ]] || fail "$name: files written to the old place $home/.local/share/plotix"
  [[ $(stat -c %a "$state") == 700 ]] || fail "$name: $state is not the user's alone"
  iconv -f CP866 -t UTF-8 "$user/SAVE/standard.ini" 2>/dev/null | tr -d '\r' >"$work/$name.ini"
  grep -qx 'Шрифт помощи=5' "$work/$name.ini" || fail "$name: the user's settings lack the installed defaults"
  grep -qx 'Run=1' "$work/$name.ini" || fail "$name: the user's settings lack what the run wrote"
  [[ $(stat -c %a "$user") == 700 ]] || fail "$name: $user is not the user's alone"
  # The installation is as it was.
  snapshot "$prefix" >"$work/$name.after"
  diff "$work/$name.before" "$work/$name.after" >&2 || fail "$name: a run changed the installed files"

  # XDG_CONFIG_HOME and XDG_STATE_HOME, when set, are where the settings and the log go.
  cp "$probe" "$prefix/bin/install_probe"
  XDG_CONFIG_HOME="$work/$name-config" XDG_STATE_HOME="$work/$name-state" HOME="$home" TEMP="$work/$name-tmp" \
    PLOTIX_VIDEO=headless "$prefix/bin/install_probe" >"$work/$name.xdg" 2>&1
  rm -f "$prefix/bin/install_probe"
  grep -qx "user $work/$name-config/plotix" "$work/$name.xdg" || fail "$name: XDG_CONFIG_HOME not used: $(head -2 "$work/$name.xdg")"
  [[ -f $work/$name-config/plotix/SAVE/standard.ini ]] || fail "$name: no settings below XDG_CONFIG_HOME"
  [[ -f $work/$name-state/plotix/plotix.err ]] || fail "$name: no error log below XDG_STATE_HOME"

  # Settings an earlier version kept below XDG_DATA_HOME move at the first start, said once.
  local old=$work/$name-old
  mkdir -p "$old/plotix/SAVE"
  printf '[Mine]\r\nKept=1\r\n' >"$old/plotix/SAVE/standard.ini"
  local moved=$work/$name-moved n
  for n in 1 2; do
    (cd "$work/$name-cwd" && XDG_DATA_HOME="$old" XDG_CONFIG_HOME="$moved" XDG_STATE_HOME="$work/$name-state" \
      HOME="$home" TEMP="$work/$name-tmp" PLOTIX_VIDEO=headless PLOTIX_INPUT="$work/$name.script" \
      "$prefix/bin/plotix" >"$work/$name.move$n" 2>"$work/$name.move$n.err")
  done
  grep -q "перенесены из $old/plotix/SAVE/standard.ini в $moved/plotix/SAVE/standard.ini" "$work/$name.move1.err" ||
    fail "$name: the move of the old settings was not said: $(cat "$work/$name.move1.err")"
  ! grep -q "перенесены" "$work/$name.move2.err" || fail "$name: the move was said again"
  [[ ! -e $old/plotix ]] || fail "$name: the old settings are still there"
  iconv -f CP866 -t UTF-8 "$moved/plotix/SAVE/standard.ini" 2>/dev/null | grep -qx $'Kept=1\r' ||
    fail "$name: the moved settings lost what they held"

  # A network saved by the program (the documented name ending, and a name without one) is
  # of the type the package installs, by its name and by its first line.
  local mime=$work/$name-mime
  mkdir -p "$mime/mime/packages"
  cp "$prefix/share/mime/packages/plotix.xml" "$mime/mime/packages/"
  update-mime-database "$mime/mime" >/dev/null 2>&1 || fail "$name: update-mime-database refused plotix.xml"
  local f
  for f in plan.cpn plan; do
    printf '%s\n' 'key F5' 'key Esc' 'key F3' 'text с' 'key Ctrl-Y' "text $work/$name-cwd/$f" 'key Enter' \
      'key Alt-X' 'key Enter' >"$work/$name.save"
    (cd "$work/$name-tmp" && "${noxdg[@]}" HOME="$home" TEMP="$work/$name-tmp" PLOTIX_VIDEO=headless \
      PLOTIX_INPUT="$work/$name.save" "$prefix/bin/plotix" /demo >"$work/$name.save.out" 2>&1) ||
      fail "$name: saving the network as $f: $(tail -3 "$work/$name.save.out")"
    local type
    type=$(XDG_DATA_HOME="$mime" XDG_DATA_DIRS="$mime" xdg-mime query filetype "$work/$name-cwd/$f" 2>&1)
    [[ $type == application/x-plotix-network ]] || fail "$name: a network saved as $f is of type '$type'"
    rm -f "$work/$name-cwd/$f"
  done
}

# ---- cmake --install ----
root=$work/root
if DESTDIR=$root cmake --install "$build" --prefix /usr/local >"$work/install.log" 2>&1; then
  check_tree "$root/usr/local" install
  run_installed "$root/usr/local" install
else
  fail "cmake --install: $(cat "$work/install.log")"
fi
rm -f "$build/install_manifest.txt"

# ---- the manual page, the desktop entry, the icon ----
man=$root/usr/local/share/man/man1/plotix.1.gz
if command -v man >/dev/null; then
  MANWIDTH=200 man --warnings -l "$man" >"$work/man.txt" 2>"$work/man.err"
  [[ ! -s $work/man.err ]] || fail "man page warnings: $(cat "$work/man.err")"
else
  zcat "$man" | sed 's/\\-/-/g; s/\\e/\\/g' >"$work/man.txt"  # the roff text, its escapes undone
fi
for word in DEMO /DEMO /D /DD /NoHalt /XMS- /XMS+ /SaveBack- /SaveBack+ /ReDraw+ /ReDraw- /Pages+ \
  /Pages- /CC /FONT /pc /HI /NoMouse /VGA /EGA /CGA /MCGA /IBM8514 --batch --demo --cp866 --send \
  PLOTIX_VIDEO PLOTIX_INPUT PLOTIX_ADAPTER PLOTIX_MOUSE PLOTIX_HEAP PLOTIX_XMS PLOTIX_NETSHELL \
  PLOTIX_LOGIN PLOTIX_PRINTER PLOTIX_DRIVE_ PLOTIX_TABLE_CHARSET XDG_DATA_HOME XDG_CONFIG_HOME \
  XDG_STATE_HOME .cpn application/x-plotix-network plotix.HLP .ZUL SAVE/standard.ini \
  plotix.err plotix.dem .mem plotix-XXXXXX; do
  grep -qF -- "$word" "$work/man.txt" || fail "the manual page does not mention $word"
done
desktop=$root/usr/local/share/applications/plotix.desktop
for line in '[Desktop Entry]' Type=Application 'Exec=plotix --load %f' 'MimeType=application/x-plotix-network;' \
  Icon=plotix Terminal=false; do
  grep -qxF "$line" "$desktop" || fail "desktop entry: no line $line"
done
grep -qx 'Categories=.*;' "$desktop" || fail "desktop entry: no categories"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" >&2 || fail "desktop-file-validate"
else
  fail "desktop-file-validate is not installed (Debian package desktop-file-utils)"
fi
# The network files' type, as shared-mime-info reads it.
if command -v xmllint >/dev/null; then
  xmllint --noout "$root/usr/local/share/mime/packages/plotix.xml" || fail "plotix.xml is not well-formed XML"
fi
grep -q '<mime-type type="application/x-plotix-network">' "$root/usr/local/share/mime/packages/plotix.xml" ||
  fail "plotix.xml does not define application/x-plotix-network"
svg=$root/usr/local/share/icons/hicolor/scalable/apps/plotix.svg
if command -v xmllint >/dev/null; then
  xmllint --noout "$svg" || fail "the icon is not well-formed XML"
fi
grep -q '<svg ' "$svg" || fail "the icon is not an SVG image"

# ---- the Debian package ----
if cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
  debs=("$work"/pkg/*.deb)
  deb=${debs[0]}
  [[ -f $deb && ${#debs[@]} == 1 ]] || fail "cpack made ${#debs[@]} packages"
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  [[ $(dpkg-deb -f "$deb" Package) == plotix ]] || fail "package name $(dpkg-deb -f "$deb" Package)"
  # The package's version is the newest entry of its change log: the program's version and
  # a Debian revision.
  logged=$(zcat "$build/dist/changelog.Debian.gz" | sed -n '1s/^plotix (\([^)]*\)).*/\1/p')
  [[ $logged == "$version"-* ]] || fail "changelog.Debian names version '$logged', not $version-N"
  [[ $(dpkg-deb -f "$deb" Version) == "$logged" ]] || fail "package version $(dpkg-deb -f "$deb" Version), not $logged"
  [[ $(dpkg-deb -f "$deb" Architecture) == $(dpkg --print-architecture) ]] || fail "package architecture"
  depends=$(dpkg-deb -f "$deb" Depends)
  # Every library the program is linked with comes from a package it depends on.
  for lib in $(readelf -d "$build/plotix" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldconfig -p | awk -v l="$lib" '$1 == l { print $NF; exit }')
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null)
    pkg=${owner%%:*}
    [[ -n $pkg ]] || { fail "no package owns $lib"; continue; }
    tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }' | grep -qxF "$pkg" || fail "Depends ($depends) lacks $pkg for $lib"
  done
  # SDL 2, loaded when a window opens, is a dependency although the program is not linked with it.
  tr ',' '\n' <<<"$depends" | grep -qE '^ *libsdl2-2\.0-0 \(>= 2\.0\.18\)$' || fail "Depends ($depends) lacks libsdl2-2.0-0"
  ! readelf -d "$build/plotix" | grep -q 'NEEDED.*libSDL2' || fail "the program is linked with SDL 2"
  # The font packages are read while building only.
  for p in console-data hershey-fonts-data; do
    ! grep -q "$p" <<<"$depends" || fail "Depends names $p"
  done
  ! grep -aqE '/usr/share/(consolefonts|hershey-fonts)' "$build/plotix" || fail "the program reads the font packages"
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | sort >"$work/deb.list"
  diff "$work/expected.list" "$work/deb.list" >&2 || fail "the package's files differ from the expected list"
  dpkg-deb -x "$deb" "$work/deb"
  check_tree "$work/deb/usr" deb
  # The copyright file in the machine-readable form, with the font data's acknowledgements.
  copyright=$work/deb/usr/share/doc/plotix/copyright
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
    fail "copyright: not in the machine-readable format"
  grep -q 'originally created by Dr\.' "$copyright" || fail "copyright: the Hershey fonts' acknowledgement is missing"
  gzip -t "$work/deb/usr/share/doc/plotix/changelog.Debian.gz" || fail "changelog.Debian.gz is not gzip data"
  # lintian (Debian package lintian) finds no error in the package.
  if command -v lintian >/dev/null; then
    lintian --no-tag-display-limit "$deb" >"$work/lintian.txt" 2>&1
    ! grep -q '^E: ' "$work/lintian.txt" || fail "lintian: $(grep '^E: ' "$work/lintian.txt")"
  else
    echo "lintian is not installed (Debian package lintian): the package's lint check is skipped" >&2
  fi
  run_installed "$work/deb/usr" deb
else
  fail "cpack: $(tail -20 "$work/cpack.log")"
fi

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "installation and package checked"
