#!/usr/bin/env bash
# The main job end to end: copies the example dBASE customer table into a new SQLite database
# with the example import/export project, then shows the log and the new table.
# Bootstraps, configures and builds vellum-cli when needed. Usage: scripts/demo.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build}") # absolute: the run goes on in another folder

if [ ! -f "$build/build.ninja" ]; then
  "$root/scripts/bootstrap.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
command -v sqlite3 >/dev/null || "$root/scripts/bootstrap.sh"
cmake --build "$build" -j2 --target vellum-cli >/dev/null
cli=$build/src/cli/vellum-cli

# A fresh working folder: the example's files, an empty SQLite database, and the project and
# its character change tables in their stored (encrypted) form.
work=$build/demo
rm -rf "$work"
mkdir -p "$work"
cp "$root/examples/customer.dbf" "$work/"
sqlite3 "$work/customers.db3" < "$root/examples/customers.sql"
"$cli" holder encrypt "$root/examples/customers.vpj.txt" "$work/customers.vpj"
"$cli" holder encrypt "$root/examples/charchg.txt" "$work/charchg.lxh"

echo "== vellum-cli run customers.vpj --yes   (in $work)"
(cd "$work" && "$cli" run customers.vpj --yes)
echo
echo "== the new SQLite table"
sqlite3 -header -column "$work/customers.db3" "SELECT * FROM customer"
