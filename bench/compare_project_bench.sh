#!/usr/bin/env bash
# Runs a compare project on two SQLite files of 1,000,000 records each, 1% of which differ,
# through the project's own run (vellum-cli run, what the compare window's "Start comparing to
# dataset" does), side by side with sqldiff on the same two files, and prints the times, peak
# memory and their ratio.
#
#   [ROUNDS=N] bench/compare_project_bench.sh BUILD_DIR [RECORDS]
#
# sqldiff comes with the Debian package sqlite3-tools (sqlite3 on older releases); without it
# that half is skipped.
set -euo pipefail
build=${1:?build folder}
records=${2:-1000000}
cli="$build/src/cli/vellum-cli"
work=$(mktemp -d)
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT; echo "work: $work"

# Every 100th record differs: a changed value, a record missing in the destination, or a
# record only in the destination, in turn. Keys are ordered text; both files name the table t.
python3 - "$work" "$records" <<'PY'
import sqlite3, sys
work, n = sys.argv[1], int(sys.argv[2])
cities = ["Paris", "Rome", "Oslo", "Bern", "Lima", "Kyiv", "Riga"]
# Rowids follow the keys in both files (sqldiff pairs the records of a rowid table by rowid).
def rows(dest):
    for i in range(n):
        key = f"K{i:08d}"
        row = (2 * i, key, f"Name {i}", cities[i % 7], i * 7 % 100000)
        kind = i % 300
        if not dest or kind not in (0, 100, 200):
            yield row
        elif kind == 0:
            yield (2 * i, key, f"Name {i} changed", cities[i % 7], i * 7 % 100000)
        elif kind == 200:
            yield row
            yield (2 * i + 1, key + "X", f"New {i}", cities[i % 7], 0)
for name, dest in (("src", False), ("dst", True)):
    db = sqlite3.connect(f"{work}/{name}.sqlite")
    db.execute("CREATE TABLE t (ID VARCHAR(10) PRIMARY KEY, NAME VARCHAR(30), "
               "CITY VARCHAR(20), AMOUNT INTEGER)")
    db.executemany("INSERT INTO t (rowid, ID, NAME, CITY, AMOUNT) VALUES (?, ?, ?, ?, ?)",
                   rows(dest))
    db.commit()
    db.close()
PY

# The project: key ID, compared NAME, CITY and AMOUNT.
side() {
  cat <<EOF
[$1]
DBS_DBTYPE=1
DBS_BDETALIAS=$work/$2.sqlite
DBS_BDETNAME=t
DBS_BDETNDXNAME=
DBS_BDETTYPE=2
DBS_BDETUPDMODE=0
DBS_BDETAUREFRE=0
DBS_BDETEXCL=0
DBS_BDETFILTER=$1DBS_BDETFILTER
DBS_BDETFLTMODE1=0
DBS_BDETFLTMODE2=0
EOF
}
{
  printf '[ProjectType]\nPT=1\n'
  side DbSource src
  side DbDest dst
  printf '[GrKeyFields]\nID||ID||\n[GrCompFields]\nNAME||NAME||\nCITY||CITY||\nAMOUNT||AMOUNT||\n'
} > "$work/compare.txt"
"$cli" holder encrypt "$work/compare.txt" "$work/compare.vpj" # project files are stored encrypted

# CPU seconds (user + system: steadier than wall time on a busy machine) and peak resident
# kilobytes of a command
measure() {
  /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" > "$work/out" 2> "$work/err" || true
  tail -n 1 "$work/time" | awk '{ printf "%.2f %d\n", $1 + $2, $3 }'
}

# Each side runs ROUNDS times (default 3), taking turns so that a busy moment of the machine
# falls on both; the best CPU time of each is compared, the median shown beside it.
rounds=${ROUNDS:-3}
best() { tr ' ' '\n' | sort -n | head -n 1; }
median() { tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
have_sqldiff=$(command -v sqldiff > /dev/null && echo 1 || true)
[ -n "$have_sqldiff" ] || echo "sqldiff: not installed (Debian package sqlite3-tools), skipped"

echo "records: $records per table, 1% differing; $rounds rounds"
vts= sts=
for _ in $(seq "$rounds"); do
  read -r t vm <<<"$(measure "$cli" run "$work/compare.vpj" --out "$work/vellum.tsv")"
  vts="$vts $t"
  if [ ! -s "$work/vellum.tsv" ]; then
    cat "$work/err" >&2
    exit 1
  fi
  if [ -n "$have_sqldiff" ]; then
    read -r t sm <<<"$(measure sqldiff "$work/src.sqlite" "$work/dst.sqlite")"
    sts="$sts $t"
  fi
done
vt=$(echo $vts | best)
echo "compare project run: ${vt} s (median $(echo $vts | median)), $((vm / 1024)) MiB, $(( $(wc -l < "$work/vellum.tsv") - 1 )) difference rows"
for k in 1 2 3; do
  echo "  db_compstate $k: $(cut -f1 "$work/vellum.tsv" | grep -c "^\"\\?$k\"\\?$" || true)"
done
if [ -n "$have_sqldiff" ]; then
  st=$(echo $sts | best)
  echo "sqldiff:             ${st} s (median $(echo $sts | median)), $((sm / 1024)) MiB, $(wc -l < "$work/out") statements"
  python3 -c "print(f'compare project / sqldiff time: {$vt / $st:.2f} (medians: {$(echo $vts | median) / $(echo $sts | median):.2f})')"
fi
