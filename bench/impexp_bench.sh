#!/usr/bin/env bash
# Import/export speed: copies a generated dBASE table (six fields) into SQLite with
# vellum-cli run (six field rows; then with one formula row more) and with ogr2ogr, and prints
# the wall and CPU (user + system) times and the ratios of both. On a busy machine the CPU
# times are the ones to compare. With the window benchmark program (bench_impexp_window) as
# third argument, the six-field run is also made from the import/export window and compared
# with vellum-cli. Usage: bench/impexp_bench.sh VELLUM_CLI [RECORDS] [BENCH_IMPEXP_WINDOW]
# (default 1000000 records).
set -euo pipefail
cli=$(realpath "$1")
records=${2:-1000000}
window=${3:+$(realpath "$3")}
command -v ogr2ogr >/dev/null || { echo "ogr2ogr is missing (apt-get install gdal-bin)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

python3 - "$dir/big.dbf" "$records" <<'PY'
import struct, sys
path, n = sys.argv[1], int(sys.argv[2])
fields = [("ID", 'N', 9, 0), ("NAME", 'C', 30, 0), ("CITY", 'C', 20, 0), ("ACTIVE", 'L', 1, 0),
          ("BALANCE", 'N', 12, 2), ("JOINED", 'D', 8, 0)]
reclen = 1 + sum(f[2] for f in fields)
with open(path, 'wb') as f:
    f.write(struct.pack('<BBBBIHH20x', 3, 126, 1, 1, n, 32 + 32 * len(fields) + 1, reclen))
    for name, t, l, d in fields:
        f.write(struct.pack('<11sc4xBB14x', name.encode(), t.encode(), l, d))
    f.write(b'\r')
    for i in range(n):
        f.write((' %9d%-30s%-20s%s%12.2f2020%02d%02d' % (i, 'Customer %d' % i, 'City %d' % (i % 97),
                 'T' if i % 2 else 'F', i * 0.25, i % 12 + 1, i % 28 + 1)).encode())
    f.write(b'\x1a')
PY

rows() {
  local first=1 r k s d a c
  local list=("0|ID|id|i|i" "0|NAME|name|t|t" "0|CITY|city|t|t" "0|ACTIVE|active|b|b"
              "0|BALANCE|balance|f|f" "0|JOINED|joined|d|d")
  [ "$1" = 1 ] && list+=("2|result:=sID*2; END.|twice|i|i")
  for r in "${list[@]}"; do
    IFS='|' read -r k s d a c <<<"$r"
    [ $first = 1 ] || printf '||\r\n'
    first=0
    printf '%s\r\n|\r\n%s\r\n|\r\n%s\r\n|\r\n|\r\n%s\r\n|\r\n%s\r\n|\r\n|\r\n' "$k" "$s" "$d" "$a" "$c"
  done
}

project() {
  {
    printf '[ProjectType]\r\nPT=0\r\n[DbSource]\r\nDBS_DBTYPE=1\r\nDBS_BDETALIAS=.\r\nDBS_BDETNAME=big\r\nDBS_BDETTYPE=1\r\n'
    printf '[DbDest]\r\nDBS_DBTYPE=1\r\nDBS_BDETALIAS=out.db3\r\nDBS_BDETNAME=big\r\nDBS_BDETTYPE=2\r\n'
    printf '[ConvResult]\r\n'
    rows "$1"
  } > "$dir/p.txt"
  "$cli" holder encrypt "$dir/p.txt" "$dir/p.vpj"
}

# Runs a command; prints "wall cpu" in seconds.
timed() {
  /usr/bin/time -f '%e %U %S' -o "$dir/time.txt" "$@" >/dev/null 2>&1
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$dir/time.txt"
}
vellum_run() {
  rm -f "$dir/out.db3"
  sqlite3 "$dir/out.db3" "CREATE TABLE big (id INTEGER, name VARCHAR(30), city VARCHAR(20),
    active BOOLEAN, balance REAL, joined DATE, twice INTEGER);"
  project "$1"
  (cd "$dir" && timed "$cli" run p.vpj --yes --log run.log)
}

ogr=$(cd "$dir" && timed ogr2ogr -f SQLite ogr.sqlite big.dbf)
plain=$(vellum_run 0)
macro=$(vellum_run 1)
report() { # label "wall cpu"
  set -- "$1" $2
  printf '%s: wall %.2f s (ratio %.2f), cpu %.2f s (ratio %.2f)\n' "$1" "$2" \
    "$(echo "$2 / ${ogr% *}" | bc -l)" "$3" "$(echo "$3 / ${ogr#* }" | bc -l)"
}
printf 'records %d\nogr2ogr: wall %.2f s, cpu %.2f s\n' "$records" ${ogr}
report "vellum six field rows" "$plain"
report "vellum with a formula row" "$macro"

if [ -n "$window" ]; then
  rm -f "$dir/out.db3"
  sqlite3 "$dir/out.db3" "CREATE TABLE big (id INTEGER, name VARCHAR(30), city VARCHAR(20),
    active BOOLEAN, balance REAL, joined DATE, twice INTEGER);"
  project 0
  read -r wwall wcpu wrecords < <(cd "$dir" && QT_QPA_PLATFORM=offscreen "$window" p.vpj 2>/dev/null)
  set -- $plain
  printf 'window, six field rows: %d records, wall %.2f s (%.2fx vellum-cli), cpu %.2f s (%.2fx)\n' \
    "$wrecords" "$wwall" "$(echo "$wwall / $1" | bc -l)" "$wcpu" "$(echo "$wcpu / $2" | bc -l)"
fi
