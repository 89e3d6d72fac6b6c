#!/usr/bin/env bash
# Opening a large CSV: `vellum-cli table dump FILE --limit 50` against `wc -l FILE` on a
# generated CSV of six fields (ID,NAME,CITY,AMOUNT,DATE,FLAG; 10,000,000 lines, ~700 MB by
# default), warm cache, the best wall time of five runs each, and the peak RSS of the dump
# against the file size. Usage: bench/csv_open_bench.sh VELLUM_CLI [LINES] [FOLDER]
# (the CSV is made in a temporary folder below FOLDER, default the system's, and removed).
set -euo pipefail
cli=$(realpath "$1")
lines=${2:-10000000}
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
dir=$(mktemp -d -p "${3:-${TMPDIR:-/tmp}}")
trap 'rm -rf "$dir"' EXIT
csv="$dir/big.csv"

python3 - "$csv" "$lines" <<'PY'
import sys
path, n = sys.argv[1], int(sys.argv[2])
cities = ["Paris", "Rome", "Oslo", "Budapest", "Wien", "Praha", "Lisboa"]
with open(path, "w", newline="") as f:
    f.write("ID,NAME,CITY,AMOUNT,DATE,FLAG\r\n")
    chunk = []
    for i in range(n):
        chunk.append("%d,Customer name %010d,%s,%d.%02d,%04d-%02d-%02d,%s\r\n" % (
            i, (i * 7919) % n, cities[i % 7], (i * 31) % 100000, i % 100,
            1950 + i % 70, 1 + i % 12, 1 + i % 28, "T" if i % 3 else "F"))
        if len(chunk) == 100000:
            f.write("".join(chunk))
            chunk.clear()
    f.write("".join(chunk))
PY

# The best wall time in seconds of five runs of a command (output dropped).
best() {
  local best=999999 t0 t1 t
  for _ in 1 2 3 4 5; do
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    t=$(( (t1 - t0) / 1000 ))
    (( t < best )) && best=$t
  done
  printf '%d.%06d' $((best / 1000000)) $((best % 1000000))
}

cat "$csv" >/dev/null # warm the cache
size=$(stat -c %s "$csv")
wc_time=$(best wc -l "$csv")
dump_time=$(best "$cli" table dump "$csv" --limit 50)
rss_kb=$(/usr/bin/time -f %M "$cli" table dump "$csv" --limit 50 2>&1 >/dev/null | tail -1)
echo "file: $lines lines, $((size / 1048576)) MB"
echo "wc -l: ${wc_time} s"
echo "vellum-cli table dump --limit 50: ${dump_time} s ($(python3 -c "print(f'{$dump_time / $wc_time:.2f}')")x wc -l)"
echo "peak RSS: $((rss_kb / 1024)) MB (file size + $(((rss_kb * 1024 - size) / 1048576)) MB)"
