#!/usr/bin/env bash
# Runs a command as an unprivileged user when the test run is root (root ignores file modes,
# so tests of permission failures only mean something without it). Skips (exit 77) when no
# unprivileged user can run it.
set -u
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
if ! command -v runuser >/dev/null 2>&1; then
  echo "runuser is missing: skipped" >&2
  exit 77
fi
if ! runuser -u nobody -- test -x "$1"; then
  echo "nobody cannot run $1 (folder permissions): skipped" >&2
  exit 77
fi
exec runuser -u nobody -- "$@"
