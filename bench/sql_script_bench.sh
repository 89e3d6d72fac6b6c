#!/usr/bin/env bash
# Running an SQL script of many INSERT statements into SQLite: `vellum-cli sql DB --file
# SCRIPT` against `sqlite3 DB < SCRIPT` on the same script (statements cut by ";" lines, which
# both read), on a fresh database each run. Two scripts: the statements inside BEGIN/COMMIT of
# their own (best of three runs), and the plain statements (one run: sqlite3 commits each
# statement by itself there, which takes minutes, while vellum-cli runs a script without
# transaction control in one transaction). Skips (exit 77) without sqlite3.
# Usage: bench/sql_script_bench.sh VELLUM_CLI [STATEMENTS] [FOLDER]
set -euo pipefail
cli=$(realpath "$1")
count=${2:-100000}
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing: benchmark skipped" >&2; exit 77; }
dir=$(mktemp -d -p "${3:-${TMPDIR:-/tmp}}")
trap 'rm -rf "$dir"' EXIT

python3 - "$dir" "$count" <<'PY'
import sys
folder, n = sys.argv[1], int(sys.argv[2])
rows = []
for i in range(n):
    rows.append("INSERT INTO t (id, name, amount, born) VALUES (%d, 'Customer %07d', %d.%02d, "
                "'19%02d-%02d-%02d')\n;\n" % (i, i * 7 % n, i % 9999, i % 100, i % 100,
                                             1 + i % 12, 1 + i % 28))
body = "".join(rows)
create = "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount REAL, born DATE)\n;\n"
with open(folder + "/create.sql", "w") as f:
    f.write(create)
with open(folder + "/plain.sql", "w") as f:
    f.write(body)
with open(folder + "/own.sql", "w") as f:
    f.write("BEGIN\n;\n" + body + "COMMIT\n;\n")
PY

# The best wall time in seconds of $runs runs; each run starts from a fresh database.
best() {
  local best=999999999 t0 t1 t
  for _ in $(seq "$runs"); do
    rm -f "$dir/db.sqlite"
    sqlite3 "$dir/db.sqlite" <"$dir/create.sql"
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    t=$(( (t1 - t0) / 1000 ))
    (( t < best )) && best=$t
  done
  rows=$(sqlite3 "$dir/db.sqlite" "select count(*) from t")
  [ "$rows" = "$count" ] || { echo "expected $count rows, found $rows" >&2; exit 1; }
  printf '%d.%06d' $((best / 1000000)) $((best % 1000000))
}
ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }

for script in own plain; do
  runs=3
  [ "$script" = plain ] && runs=1
  lite=$(best sh -c "sqlite3 '$dir/db.sqlite' <'$dir/$script.sql'")
  vellum=$(best "$cli" sql "$dir/db.sqlite" --file "$dir/$script.sql")
  echo "$script script, $count INSERT statements:"
  echo "  sqlite3 DB < SCRIPT:          ${lite} s"
  echo "  vellum-cli sql DB --file:     ${vellum} s ($(ratio "$vellum" "$lite")x sqlite3)"
done
