#!/usr/bin/env bash
# Runs a shipped example script as its first line says, from the top of a
# scratch copy of the repository's examples/, so that what it writes never
# lands in the source tree.
#   run_example.sh TELD SOURCE_DIR SCRIPT [TELD OPTION]...
set -u
teld=$1
source_dir=$2
script=$3
shift 3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/teld-example.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -R "$source_dir/examples" "$scratch/examples"
cd "$scratch" && "$teld" -quiet -s "$@" < "examples/$script"
