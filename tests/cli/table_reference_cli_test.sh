#!/usr/bin/env bash
# Table references and the shared table options: SQLite file tables and ASCII tables compared,
# a dBASE table as a script's SourceDB, and --type/--sep spelled the same on every command.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export VELLUM_HOME="$dir/home"
mkdir -p "$VELLUM_HOME"

# Two SQLite files without aliases: FILE.sqlite:TABLE.
for side in a b; do
  : > "$dir/$side.sqlite"
  "$cli" sql "$dir/$side.sqlite" "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT)" \
    >/dev/null || fail "sqlite $side"
done
"$cli" sql "$dir/a.sqlite" "INSERT INTO people VALUES (1, 'Ann'), (2, 'Bob')" >/dev/null
"$cli" sql "$dir/b.sqlite" "INSERT INTO people VALUES (1, 'Ann'), (2, 'Rob')" >/dev/null
"$cli" compare "$dir/a.sqlite:people" "$dir/b.sqlite:people" --key 'id;id' --field 'name;name' \
  --out "$dir/sqlite.txt" >/dev/null 2>"$dir/err"; rc=$?
[ $rc = 3 ] || fail "sqlite compare exit $rc: $(cat "$dir/err")"
grep -q "	2	2	Bob	Rob" "$dir/sqlite.txt" || fail "sqlite result: $(cat "$dir/sqlite.txt")"

# Two ASCII tables (.txt with .sch): the fields come from the schema, the data has no names.
for side in a b; do
  "$cli" table create "$dir/$side.txt" -f ID:N:4 -f NAME:C:10 >/dev/null || fail "ascii $side"
done
printf 'ID;NAME\r\n1;Ann\r\n2;Bob\r\n' > "$dir/a.csv"
printf 'ID;NAME\r\n1;Ann\r\n2;Rob\r\n' > "$dir/b.csv"
"$cli" table import "$dir/a.txt" --csv "$dir/a.csv" >/dev/null || fail "import a"
"$cli" table import "$dir/b.txt" --csv "$dir/b.csv" >/dev/null || fail "import b"
"$cli" compare "$dir/a.txt" "$dir/b.txt" --key 'ID;ID' --field 'NAME;NAME' \
  --out "$dir/ascii.txt" >/dev/null 2>"$dir/err"; rc=$?
[ $rc = 3 ] || fail "ascii compare exit $rc: $(cat "$dir/err")"
grep -q "	2	2	Bob	Rob" "$dir/ascii.txt" || fail "ascii result: $(cat "$dir/ascii.txt")"

# A dBASE table as SourceDB, a new delimited text file as TargetDB.
"$cli" table create "$dir/t.dbf" -f ID:N:4 -f NAME:C:10 >/dev/null || fail "dbf"
"$cli" table import "$dir/t.dbf" --csv "$dir/a.csv" >/dev/null || fail "import dbf"
printf "begin\n  while not SourceDB.Eof do\n  begin\n    TargetDB.Append;\n    TargetDB.FieldByName('CODE').AsString := SourceDB.FieldByName('NAME').AsString;\n    TargetDB.Post;\n    SourceDB.Next;\n  end;\nend.\n" > "$dir/copy.pas"
printf 'CODE\n' > "$dir/out.csv"
"$cli" pascal "$dir/copy.pas" --source "$dir/t.dbf" --target "$dir/out.csv" >/dev/null \
  || fail "pascal dbf source"
[ "$(cat "$dir/out.csv")" = "$(printf 'CODE\nAnn\nBob')" ] || fail "pascal: $(cat "$dir/out.csv")"

# A file whose extension tells nothing: every command reads it with --type csv --sep ';'.
printf 'ID;NAME\r\n1;Ann\r\n2;Bob\r\n' > "$dir/p.dat"
cp "$dir/p.dat" "$dir/q.dat"
printf 'CODE\n' > "$dir/out2.dat"
shared=(--type csv --sep ';')
while IFS='|' read -r name command; do
  eval "set -- $command"
  "$cli" "$@" "${shared[@]}" >"$dir/out" 2>"$dir/err" || fail "$name: $(cat "$dir/err")"
done <<CMDS
dump|table dump "$dir/p.dat"
fields|table fields "$dir/p.dat"
indexes|table indexes "$dir/p.dat"
info|table info "$dir/p.dat"
export|table export "$dir/p.dat" --format xml --out "$dir/p.xml"
import|table import "$dir/q.dat" --csv "$dir/a.csv"
compare|compare "$dir/p.dat" "$dir/p.dat" --key 'ID;ID' --all-fields --out "$dir/same.txt"
pascal|pascal "$dir/copy.pas" --source "$dir/p.dat" --target "$dir/out2.dat"
CMDS
grep -q '<NAME>Bob</NAME>' "$dir/p.xml" || fail "export: $(cat "$dir/p.xml")"
[ "$(cat "$dir/q.dat")" = "$(printf 'ID;NAME\r\n1;Ann\r\n2;Bob\r\n1;Ann\r\n2;Bob\r')" ] \
  || fail "import: $(cat -A "$dir/q.dat")"
"$cli" table dump "$dir/p.dat" 2>"$dir/err"; rc=$?
[ $rc = 1 ] && grep -q "name its type" "$dir/err" || fail "unknown kind: $rc $(cat "$dir/err")"
echo ok
