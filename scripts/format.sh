#!/usr/bin/env bash
# Formats the C++ sources in the house style of .clang-format; with --check
# only reports the files that depart from it and fails when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc' '*.c')
[ ${#files[@]} -eq 0 ] && exit 0
if [ "${1:-}" = "--check" ]; then
  # clang-format names each departing file in its warnings; batches keep the
  # check to a few seconds.
  bad=$(printf '%s\0' "${files[@]}" |
        xargs -0 -n 64 -P "$(nproc)" clang-format --dry-run 2>&1 |
        sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
  if [ -n "$bad" ]; then
    printf 'not in the house style (run scripts/format.sh):\n' >&2
    printf '  %s\n' $bad >&2
    exit 1
  fi
else
  printf '%s\0' "${files[@]}" | xargs -0 -n 64 -P "$(nproc)" clang-format -i
fi
