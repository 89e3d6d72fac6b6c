#!/usr/bin/env bash
# Fails when the engine or the core includes a Qt header, or the engine includes the core.
set -u
root=${1:-.}
status=0
if grep -rnE '#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/)' "$root/src/engine" "$root/src/core"; then
  echo "engine and core must not include Qt headers" >&2
  status=1
fi
if grep -rnE '#\s*include\s*"core/' "$root/src/engine"; then
  echo "the engine must not include core headers" >&2
  status=1
fi
exit $status
