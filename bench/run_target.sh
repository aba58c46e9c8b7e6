#!/bin/sh
# Runs one benchmark executable (see bench_binary.sh) with the remaining
# arguments as its options.
#
#   bench/run_target.sh TARGET BUILD_DIR_NAME [binary] [benchmark options...]
set -eu
target=$1
tree=$2
shift 2
here=$(dirname "$0")
bin=$("$here/bench_binary.sh" "$target" "$tree" "${1:-}")
if [ $# -ge 1 ] && [ "$bin" = "$1" ]; then
  shift
fi
exec "$bin" "$@"
