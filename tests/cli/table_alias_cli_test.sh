#!/usr/bin/env bash
# vellum-cli table commands on ALIAS:TABLE: a dBASE table of a folder alias, a table of an
# SQLite alias (maintenance that does not apply is refused as not supported), and a path that
# holds ':'.
set -u
cli=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export VELLUM_HOME="$dir/home"
mkdir -p "$VELLUM_HOME" "$dir/files"
"$cli" alias add Files STANDARD "PATH=$dir/files" || fail "add folder alias"
"$cli" alias add Lite SQLITE "DATABASE=$dir/lite.sqlite" || fail "add sqlite alias"

# A folder alias: every table command works on its file.
"$cli" table create files:people -f ID:N:5 -f NAME:C:10 || fail "create"
[ -f "$dir/files/people.dbf" ] || fail "create made no file"
printf 'ID;NAME\r\n2;Smith\r\n1;Baker\r\n' > "$dir/in.csv"
out=$("$cli" table import FILES:people.dbf --csv "$dir/in.csv") || fail "import"
out=$("$cli" table sort files:people ID --yes) || fail "sort"
out=$("$cli" table dump files:people)
[ "$out" = "$(printf 'ID,NAME\n1,Baker\n2,Smith')" ] || fail "dump folder table: $out"
out=$("$cli" table info files:PEOPLE.DBF | grep Records)
[ "$out" = "Records: 2" ] || fail "info: $out"
"$cli" table export files:people --format csv --out "$dir/people.csv" >/dev/null || fail "export"
[ "$(head -1 "$dir/people.csv")" = "$(printf 'ID;NAME\r')" ] || fail "export: $(cat "$dir/people.csv")"
"$cli" table dump nosuch:people 2>"$dir/err"; rc=$?
[ $rc = 1 ] && grep -q "Unknown database alias 'nosuch'" "$dir/err" || fail "unknown alias: $rc $(cat "$dir/err")"

# An SQLite alias.
"$cli" sql lite "CREATE TABLE \"my t\" (id INTEGER PRIMARY KEY, name TEXT); CREATE UNIQUE INDEX by_name ON \"my t\"(name); INSERT INTO \"my t\" VALUES (1, 'Smith')" >/dev/null \
  || fail "sqlite table"
printf 'id;name\r\n2;Baker\r\n3;Sims\r\n' > "$dir/in2.csv"
out=$("$cli" table import "lite:my t" --csv "$dir/in2.csv") || fail "import sql: $out"
out=$("$cli" table dump "lite:my t" --order -id --filter "name = 'S*'")
[ "$out" = "$(printf 'id,name\n3,Sims\n1,Smith')" ] || fail "dump sql table: $out"
out=$("$cli" table fields "lite:my t" | cut -f2 | tr '\n' ' ')
[ "$out" = "Name id name " ] || fail "fields: $out"
out=$("$cli" table indexes "lite:my t" | cut -f1,5 | tr '\n' ' ')
[[ "$out" == *"by_name	1"* ]] || fail "indexes: $out"
out=$("$cli" table info "lite:my t" | grep Records)
[ "$out" = "Records: 3" ] || fail "sql info: $out"
"$cli" table export "lite:my t" --format xml --out "$dir/t.xml" >/dev/null || fail "export sql"
grep -q '<name>Baker</name>' "$dir/t.xml" || fail "xml: $(cat "$dir/t.xml")"
for cmd in "pack|--yes" "sort|name --yes" "recall|1" "remove-index-flag|"; do
  "$cli" table "${cmd%|*}" "lite:my t" ${cmd#*|} 2>"$dir/err" >/dev/null; rc=$?
  [ $rc = 1 ] && grep -q "not supported" "$dir/err" || fail "$cmd: $rc $(cat "$dir/err")"
done
"$cli" table reindex "lite:my t" >/dev/null || fail "reindex"
"$cli" table zap "lite:my t" >/dev/null 2>&1 && fail "zap without --yes"
"$cli" table zap "lite:my t" --yes >/dev/null || fail "zap"
"$cli" table rename "lite:my t" "new \"name\"" >/dev/null || fail "rename"
out=$("$cli" sql lite "SELECT count(*) FROM \"new \"\"name\"\"\"")
[ "$out" = "$(printf 'count(*)\n0')" ] || fail "after zap and rename: $out"
"$cli" table delete "lite:new \"name\"" --yes >/dev/null || fail "delete"
out=$("$cli" sql lite "SELECT count(*) FROM sqlite_master WHERE type = 'table'")
[ "$out" = "$(printf 'count(*)\n0')" ] || fail "after delete: $out"

# A file whose name holds ':' is a path even when the part before it names an alias.
printf 'A,B\r\n1,2\r\n' > "$dir/files:odd.csv"
out=$(cd "$dir" && "$cli" table dump "files:odd.csv")
[ "$out" = "$(printf 'A,B\n1,2')" ] || fail "path with colon: $out"
echo "table alias cli: ok"
