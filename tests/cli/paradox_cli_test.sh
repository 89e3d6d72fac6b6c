#!/usr/bin/env bash
# vellum-cli table on Paradox tables: create, dump, fields, indexes, pack, delete.
set -u
cli=$1
data=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" table create "$dir/p.db" -f 'ID:I*' -f NAME:A:20 -f NOTE:M:20 -f PRICE:$ || fail "create"
[ -f "$dir/p.mb" ] && [ -f "$dir/p.px" ] || fail "blob file and primary index created"
"$cli" table fields "$dir/p.db" | grep -q "^2	NAME	1	ftString	20" || fail "fields"
"$cli" table indexes "$dir/p.db" | grep -q "^PRIMARY	ID		1	1" || fail "primary index"
"$cli" table create "$dir/p.db" -f A:A:1 2>"$dir/err" && fail "create over a table without --yes"
grep -q "exists" "$dir/err" || fail "question names the reason"
"$cli" table create "$dir/q.db" -f A:A:1 -f 'B:I*' 2>/dev/null && fail "key field after a non-key"
"$cli" table create "$dir/q.db" -f A:Q:1 2>/dev/null && fail "unknown type letter"

cp "$data/CUSTOMER.DB" "$data/CUSTOMER.MB" "$data/CUSTOMER.PX" "$data/CUSTOMER.X06" "$dir/"
rows=$("$cli" table dump "$dir/CUSTOMER.DB")
[ "$("$cli" table pack "$dir/CUSTOMER.DB" --yes)" = "Pack PARADOX table is succesful!" ] || fail "pack"
[ "$("$cli" table dump "$dir/CUSTOMER.DB")" = "$rows" ] || fail "pack kept the records"
"$cli" table create "$dir/clone.db" --like "$dir/CUSTOMER.DB" >/dev/null || fail "clone"
[ "$("$cli" table fields "$dir/clone.db")" = "$("$cli" table fields "$dir/CUSTOMER.DB")" ] \
  || fail "clone has the same fields"
# The dBASE-only maintenance says so, instead of calling a healthy Paradox table damaged.
for cmd in "sort:CUSTNO --yes" "reindex:" "zap:--yes" "recall:1" "remove-index-flag:--yes"; do
  err=$("$cli" table "${cmd%%:*}" "$dir/CUSTOMER.DB" ${cmd#*:} 2>&1 >/dev/null); rc=$?
  [ $rc = 1 ] || fail "$cmd on Paradox exit $rc"
  case "$err" in *"not supported for Paradox tables"*) ;; *) fail "$cmd on Paradox: $err" ;; esac
done

[ "$("$cli" table delete "$dir/CUSTOMER.DB" --yes)" = "Table is succesfully deleted!" ] \
  || fail "delete"
[ -z "$(ls "$dir" | grep -i '^customer\.')" ] || fail "companion files deleted"
echo "ok"
