#!/usr/bin/env bash
# `cmake --install` into a scratch prefix, then the installed programs with a fresh HOME: the
# versions, the report program, the desktop entry, the file types, the help pages, and a first start of the desktop
# program (offscreen) that fills the program folder from the installed share/vellum.
# Usage: install_test.sh BUILD_DIR
set -u
build=$1
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix=$dir/prefix

cmake --install "$build" --prefix "$prefix" > "$dir/install.log" 2>&1 ||
  { cat "$dir/install.log" >&2; fail "cmake --install"; }

for program in vellum vellum-cli vellum-report; do
  [ -x "$prefix/bin/$program" ] || fail "$program not installed"
  "$prefix/bin/$program" --version | grep -Eq "^($program )?[0-9]+\.[0-9]+" || fail "$program --version"
done

# The report command runs in the report program installed beside vellum-cli; without it the
# command says so.
"$prefix/bin/vellum-cli" report --help 2>&1 | grep -q -- "--pages" || fail "vellum-cli report"
mkdir -p "$dir/alone"
cp "$prefix/bin/vellum-cli" "$dir/alone/"
"$dir/alone/vellum-cli" report x.csv --out x.pdf > /dev/null 2> "$dir/alone.err" &&
  fail "report without the report program succeeded"
grep -q "cannot start the report program" "$dir/alone.err" || fail "message: $(cat "$dir/alone.err")"

data=$prefix/share/vellum
for f in Lang.ini schemes.shf en/Components.ini hu/System.lxh images16_16/00.png \
         help/en/index.html help/hu/index.html help/en/listing_project.html; do
  [ -f "$data/$f" ] || fail "share/vellum/$f missing"
done
[ -e "$data/desktop" ] && fail "the desktop files belong under share/applications"

entry=$prefix/share/applications/vellum.desktop
[ -f "$entry" ] || fail "desktop entry missing"
grep -qx "Exec=$prefix/bin/vellum %F" "$entry" || fail "the entry runs the installed program"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate"
fi
[ -f "$prefix/share/mime/packages/vellum-mime.xml" ] || fail "mime package missing"
[ -f "$prefix/share/icons/hicolor/scalable/apps/vellum.svg" ] || fail "icon missing"

# A first start with a fresh HOME: the program folder appears, filled from share/vellum (the
# marker proves which copy of the data it came from).
touch "$data/copied-from-prefix"
home=$dir/home
mkdir -p "$home"
env -i PATH="$PATH" HOME="$home" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$dir" \
  "$prefix/bin/vellum" > "$dir/run.log" 2>&1 &
pid=$!
folder=$home/.local/share/vellum
for _ in $(seq 100); do
  [ -f "$folder/System.ini" ] && [ -f "$folder/help/hu/index.html" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$dir/run.log" >&2; fail "vellum ended at its first start"; }
  sleep 0.1
done
[ -f "$folder/Lang.ini" ] || { cat "$dir/run.log" >&2; fail "program folder not filled"; }
[ -f "$folder/copied-from-prefix" ] || fail "program folder not filled from $data"
cmp -s "$data/en/Components.ini" "$folder/en/Components.ini" || fail "language files copied"
# The barcode selector's settings come delivered: its first show has nothing to complain of.
[ -f "$folder/BarCPort.ini" ] || fail "BarCPort.ini not delivered"
sleep 0.5
kill -0 "$pid" 2>/dev/null || { cat "$dir/run.log" >&2; fail "vellum did not keep running"; }
echo "installed into $prefix; program folder $folder filled"
