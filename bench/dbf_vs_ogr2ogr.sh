#!/usr/bin/env bash
# Side-by-side: the same dBASE table converted to CSV by vellum-cli and by GDAL's ogr2ogr.
# Usage: dbf_vs_ogr2ogr.sh VELLUM_CLI TABLE.dbf   (the table of bench_dbf: /tmp/vellum-bench-1m.dbf)
set -eu
cli=$1
table=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
command -v ogr2ogr >/dev/null || { echo "ogr2ogr is not installed (apt-get install gdal-bin)"; exit 0; }
run() {
  local name=$1; shift
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  printf '%-10s %6.2f s\n' "$name" "$(echo "$end - $start" | bc)"
}
run vellum-cli "$cli" table dump "$table" > "$out/vellum.csv"
run ogr2ogr ogr2ogr -f CSV "$out/ogr.csv" "$table"
wc -l "$out/vellum.csv" "$out/ogr.csv"
