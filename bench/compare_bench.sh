#!/usr/bin/env bash
# Compares two 1,000,000-record tables that differ in 1% of their records, side by side with
# sqldiff (the same data in two SQLite files) and daff (the same data as CSV), and prints the
# times, peak memory and ratios.
#
#   bench/compare_bench.sh BUILD_DIR [RECORDS]
#
# daff is the npm package; give its folder in DAFF_DIR (node_modules/.bin/daff inside), e.g.
# after "npm install daff" in a temporary folder outside the repository. A tool that is not
# installed is skipped.
set -euo pipefail
build=${1:?build folder}
records=${2:-1000000}
cli="$build/src/cli/vellum-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every 100th record differs: a changed value, a record missing in the destination, or a
# record only in the destination, in turn. Keys are ordered text.
python3 - "$work" "$records" <<'PY'
import sys
work, n = sys.argv[1], int(sys.argv[2])
cities = ["Paris", "Rome", "Oslo", "Bern", "Lima", "Kyiv", "Riga"]
with open(f"{work}/src.csv", "w", newline="") as s, open(f"{work}/dst.csv", "w", newline="") as d:
    s.write("ID,NAME,CITY,AMOUNT\r\n")
    d.write("ID,NAME,CITY,AMOUNT\r\n")
    for i in range(n):
        key = f"K{i:08d}"
        row = f"{key},Name {i},{cities[i % 7]},{i * 7 % 100000}.{i % 100:02d}\r\n"
        s.write(row)
        kind = i % 300
        if kind == 0:
            d.write(f"{key},Name {i} changed,{cities[i % 7]},{i * 7 % 100000}.{i % 100:02d}\r\n")
        elif kind == 100:
            pass
        elif kind == 200:
            d.write(row)
            d.write(f"{key}X,New {i},{cities[i % 7]},0.00\r\n")
        else:
            d.write(row)
PY

# CPU seconds (user + system: steadier than wall time on a busy machine) and peak resident
# kilobytes of a command
measure() {
  /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" > "$work/out" 2> "$work/err" || true
  tail -n 1 "$work/time" | awk '{ printf "%.2f %d\n", $1 + $2, $3 }'
}

echo "records: $records per table, 1% differing"
read -r vt vm <<<"$(measure "$cli" compare "$work/src.csv" "$work/dst.csv" --key 'ID;ID' \
                    --all-fields --out "$work/vellum.tsv")"
echo "vellum-cli compare: ${vt} s, $((vm / 1024)) MiB, $(( $(wc -l < "$work/vellum.tsv") - 1 )) difference rows"

if command -v sqldiff > /dev/null; then
  for t in src dst; do
    sqlite3 "$work/$t.db" "CREATE TABLE t(ID TEXT PRIMARY KEY, NAME TEXT, CITY TEXT, AMOUNT TEXT) WITHOUT ROWID;" \
      ".mode csv" ".import --skip 1 $work/$t.csv t"
  done
  read -r st sm <<<"$(measure sqldiff "$work/src.db" "$work/dst.db")"
  echo "sqldiff:            ${st} s, $((sm / 1024)) MiB, $(wc -l < "$work/out") statements"
  python3 -c "print(f'vellum / sqldiff time: {$vt / $st:.2f}')"
else
  echo "sqldiff: not installed (Debian package sqlite3-tools), skipped"
fi

daff="${DAFF_DIR:-}/node_modules/.bin/daff"
if [ -n "${DAFF_DIR:-}" ] && [ -x "$daff" ]; then
  read -r dt dm <<<"$(measure "$daff" diff --id ID --output "$work/daff.csv" \
                      "$work/src.csv" "$work/dst.csv")"
  echo "daff:               ${dt} s, $((dm / 1024)) MiB, $(wc -l < "$work/daff.csv") rows"
  python3 -c "print(f'daff / vellum time: {$dt / $vt:.1f}, memory: {$dm / $vm:.1f}')"
else
  echo "daff: DAFF_DIR not set or daff not installed there, skipped"
fi
