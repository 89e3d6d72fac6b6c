#!/usr/bin/env bash
# vellum-cli holder: set, get, cat, encrypt and decrypt on real files; exit codes.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf '[Options]\r\nOPT_Lang = English\r\n' > "$dir/System.ini"
[ "$("$cli" holder get "$dir/System.ini" options opt_lang)" = "English" ] || fail "get"
[ "$("$cli" holder get "$dir/System.ini" Options Missing --default D)" = "D" ] || fail "default"

"$cli" holder set "$dir/System.ini" Options OPT_Lang Magyar || fail "set"
[ "$("$cli" holder get "$dir/System.ini" Options OPT_Lang)" = "Magyar" ] || fail "set value"
"$cli" holder set "$dir/System.ini" New K V 2>/dev/null && fail "set without section succeeded"
"$cli" holder set "$dir/System.ini" New K V --create-section || fail "create section"
[ "$(cat "$dir/System.ini")" = "$(printf '[Options]\r\nOPT_Lang = Magyar\r\n[New]\r\nK = V\r')" ] \
  || fail "file form"

"$cli" holder encrypt "$dir/System.ini" "$dir/enc.vpj" || fail "encrypt"
cmp -s "$dir/System.ini" "$dir/enc.vpj" && fail "encrypted equals plain"
[ "$(stat -c %s "$dir/enc.vpj")" = "$(stat -c %s "$dir/System.ini")" ] || fail "length"
[ "$("$cli" holder get -e "$dir/enc.vpj" New K)" = "V" ] || fail "get encrypted"
"$cli" holder decrypt "$dir/enc.vpj" "$dir/back.ini" || fail "decrypt"
cmp -s "$dir/System.ini" "$dir/back.ini" || fail "round trip"
"$cli" holder encrypt --key other "$dir/System.ini" "$dir/enc2.vpj"
cmp -s "$dir/enc.vpj" "$dir/enc2.vpj" && fail "key ignored"

"$cli" holder cat "$dir/nothing.ini" 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "missing file exit $rc"
grep -q "nothing.ini" "$dir/err" || fail "message names the file"
"$cli" holder bogus >/dev/null 2>&1; rc=$?
[ $rc = 2 ] || fail "bad usage exit $rc"
"$cli" holder get --help >/dev/null || fail "help"
echo "ok"
