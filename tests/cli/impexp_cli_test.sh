#!/usr/bin/env bash
# vellum-cli run on the example import/export project: the copy, the log file, intervals, and
# the refusal without --yes and without a terminal.
set -u
cli=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prepare() {
  rm -f "$dir"/*
  cp "$root/examples/customer.dbf" "$dir/"
  sqlite3 "$dir/customers.db3" < "$root/examples/customers.sql"
  "$cli" holder encrypt "$root/examples/customers.vpj.txt" "$dir/customers.vpj" || fail encrypt
  "$cli" holder encrypt "$root/examples/charchg.txt" "$dir/charchg.lxh" || fail encrypt
}

prepare
(cd "$dir" && "$cli" run customers.vpj </dev/null >/dev/null 2>"$dir/err"); rc=$?
[ $rc = 1 ] || fail "refusal exit $rc"
grep -q -- "--yes" "$dir/err" || fail "refusal message: $(cat "$dir/err")"
[ "$(sqlite3 "$dir/customers.db3" 'SELECT count(*) FROM customer')" = 0 ] || fail "ran without yes"

(cd "$dir" && "$cli" run customers.vpj --yes --log run.log) || fail "run exit"
grep -q "^Batch moving ended: " "$dir/run.log" || fail "log file"
row=$(sqlite3 "$dir/customers.db3" "SELECT id, city, active, label, batch FROM customer WHERE id=5")
[ "$row" = "5|Koszeg|no|KISS ÜNIGE (Kőszeg)|2026 spring import" ] || fail "row: $row"

prepare
(cd "$dir" && "$cli" run customers.vpj --yes --from 2 --count 3 >/dev/null) || fail "interval exit"
ids=$(sqlite3 "$dir/customers.db3" "SELECT group_concat(id) FROM customer")
[ "$ids" = "2,3,4" ] || fail "interval ids: $ids"
echo "ok"
