#!/usr/bin/env bash
# vellum-cli formula and script: results, types, messages, variables and exit codes.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$("$cli" formula '1+2*3')" = "$(printf '7\ntype=1')" ] || fail "number"
[ "$("$cli" formula --var 's="ab"' 'upper(s)|"c"')" = "$(printf '"ABc"\ntype=2')" ] || fail "string"
printf 'price=12.5\r\nqty=4\r\n' > "$dir/vars.txt"
[ "$("$cli" formula --vars "$dir/vars.txt" --var qty=2 'price*qty')" = "$(printf '25\ntype=1')" ] \
  || fail "--var replaces a line of --vars"

out=$("$cli" formula 'q+1'); rc=$?
[ $rc = 1 ] || fail "formula failure exit $rc"
[ "$out" = "$(printf '\ntype=1\nerror=Unknown variable: q')" ] || fail "formula error: $out"

cat > "$dir/loop.vfs" <<'SCRIPT'
/* sum of 1..n */
i:=0; sum:=0;
WHILE i<n DO { i:=i+1; sum:=sum+i; }
END.
SCRIPT
printf 'n=10\n' > "$dir/n.txt"
out=$("$cli" script "$dir/loop.vfs" --vars "$dir/n.txt") || fail "script exit"
echo "$out" | grep -qx 'sum=55' || fail "script result: $out"
echo "$out" | grep -q '^failed=' && fail "failed= printed without a failure"

printf 'a:=1;\nb:=q; END.' > "$dir/bad.vfs"
out=$("$cli" script "$dir/bad.vfs"); rc=$?
[ $rc = 1 ] || fail "script failure exit $rc"
echo "$out" | grep -qx 'a=1' || fail "variables before the error: $out"
echo "$out" | grep -qx 'failed=1' || fail "failed=: $out"
echo "$out" | grep -qx 'error=Unknown variable: q' || fail "error=: $out"
echo "$out" | grep -qx ' Formula: a:=1;' || fail "statement line: $out"
echo "$out" | grep -qx 'position=13' || fail "position=: $out"

"$cli" script "$dir/missing.vfs" >/dev/null 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "missing script exit $rc"
grep -q "missing.vfs" "$dir/err" || fail "message names the file"
"$cli" formula >/dev/null 2>&1; rc=$?
[ $rc = 2 ] || fail "usage exit $rc"
echo "ok"
