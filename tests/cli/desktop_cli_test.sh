#!/usr/bin/env bash
# vellum-cli desktop install|remove into temporary data and config homes; exit codes.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export XDG_DATA_HOME=$dir/data XDG_CONFIG_HOME=$dir/config
entry=$XDG_DATA_HOME/applications/vellum.desktop
mkdir -p "$XDG_CONFIG_HOME"
printf '[Default Applications]\ntext/plain=org.example.Editor.desktop;\n' > "$XDG_CONFIG_HOME/mimeapps.list"

"$cli" desktop install --program /bin/true > "$dir/out" 2>/dev/null || fail "install"
grep -q "^Wrote $entry\$" "$dir/out" || fail "install reports the entry"
grep -qx 'Exec=/bin/true %F' "$entry" || fail "Exec names the program"
[ -f "$XDG_DATA_HOME/mime/packages/vellum-mime.xml" ] || fail "mime package"
"$cli" desktop install --program /bin/true > /dev/null 2>&1 || fail "install again"
[ "$(grep -c '^application/x-vellum-project=vellum.desktop;$' "$XDG_CONFIG_HOME/mimeapps.list")" = 1 ] \
  || fail "one project default"

"$cli" desktop remove > /dev/null 2>&1 || fail "remove"
[ -e "$entry" ] && fail "entry left"
[ "$(cat "$XDG_CONFIG_HOME/mimeapps.list")" = \
  "$(printf '[Default Applications]\ntext/plain=org.example.Editor.desktop;')" ] || fail "mimeapps.list"

"$cli" desktop install --program "$dir/missing" 2> "$dir/err"; rc=$?
[ $rc = 1 ] || fail "missing program exit $rc"
grep -q "$dir/missing" "$dir/err" || fail "message names the program"
"$cli" desktop bogus > /dev/null 2>&1; rc=$?
[ $rc = 2 ] || fail "bad usage exit $rc"
echo "ok"
