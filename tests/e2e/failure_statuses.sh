#!/usr/bin/env bash
# Every error of a command is a failure: under on_failure_script_quits each
# script below ends teld with status 255 at its last line, the line after it
# is not run, and the failed command has left no file behind. A script that
# exists but cannot be read (a directory) ends teld with 255 before any
# line of standard input is read, as a missing one does. Output lost on a
# full device (standard output, or the output stream set to it) is told
# on standard error and ends teld with a status that is not 0.
set -u
teld=$1
src=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/teld-statuses.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail=0

# One script a row (printf formats: \0 is a NUL byte), each in a fresh
# directory with the brake and pipeline examples.
rows=(
  'teld_compute_fault_tree -i brake.qct -m brake.map -x brake_faults.xml -C nosuch'
  'teld_compute_fault_tree -i brake.qct -m brake.map -x brake_faults.xml -C act'
  'go_teld -i brake.qct\nteld_show_property -c nosuch'
  'go_teld -i brake.qct\nteld_show_property -P nosuch'
  'teld_show_property'
  'teld_debug_property'
  'teld_show_traces 1'
  'teld_show_traces'
  'teld_check_refinement -i pipeline_bad.qct\nteld_show_traces 5'
  'teld_check_refinement -i pipeline_bad.qct\nteld_show_traces 1x'
  'teld_check_refinement -i pipeline_bad.qct\nteld_show_traces 1.3x'
  'teld_check_refinement -i pipeline_bad.qct -C nosuch'
  'echo one\0 two'
  'teld_check_refinement -i pipeline_bad.qct -a bmc\0 -k 20'
  'set bmc_length'
  'set bmc_length abc'
  'which nosuch.qct'
  'teld_check_refinement -i pipeline_bad.qct\nteld_check_ltlspec_on_trace -p "G req" 2'
  'teld_check_refinement -i pipeline_bad.qct -a ic3\nteld_check_ltlspec_on_trace -p "F req" 1'
  'teld_check_refinement -i pipeline_bad.qct -a ic3\nteld_debug_property'
  'teld_check_refinement -i pipeline_bad.qct\nteld_check_ltlspec_on_trace -c Stage -p "G i" 1'
)
for row in "${rows[@]}"; do
  dir=$scratch/run
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$src"/examples/{brake.qct,brake.map,Channel.duz,brake_faults.xml,pipeline_bad.qct} "$dir"/ ||
    { echo "the examples the scripts read are missing under $src/examples"; exit 1; }
  # shellcheck disable=SC2059
  printf "set on_failure_script_quits 1\n$row\necho not reached\n" > "$dir/.script"
  before=$(cd "$dir" && ls -A)
  (cd "$dir" && "$teld" -quiet -teld-discrete-time < .script > ../out 2>&1)
  status=$?
  after=$(cd "$dir" && ls -A)
  if [ "$status" != 255 ] || grep -q 'not reached' "$scratch/out" || [ "$before" != "$after" ]; then
    echo "'$row': status $status, files before: $before, after: $after; it printed:"
    cat "$scratch/out"
    fail=1
  fi
done

# A script that is a directory.
mkdir -p "$scratch/cwd/adir"
out=$(cd "$scratch/cwd" && echo 'echo stdin was read' | "$teld" -quiet -source adir 2>&1)
status=$?
if [ "$status" != 255 ] || [ "$out" != "adir: Is a directory. Exiting..." ]; then
  echo "-source adir: status $status, printed:"
  echo "$out"
  fail=1
fi
# Standard output, and the output stream set with marvo_stdout, on a full
# device: every verdict is lost, which is said, and the status says so
# too (255 at the first command under on_failure_script_quits).
dir=$scratch/full
rm -rf "$dir"
mkdir -p "$dir"
cp "$src"/examples/pipeline_bad.qct "$dir"/
full_rows=(
  'stdout|0|1|teld_check_refinement -i pipeline_bad.qct'
  'stdout|1|255|teld_check_refinement -i pipeline_bad.qct\necho not reached'
  'set|0|1|set marvo_stdout /dev/full\nteld_check_refinement -i pipeline_bad.qct'
  'set|1|255|set marvo_stdout /dev/full\nteld_check_refinement -i pipeline_bad.qct\necho not reached'
)
for row in "${full_rows[@]}"; do
  IFS='|' read -r where quits expected script <<<"$row"
  # shellcheck disable=SC2059
  printf "$script\nquit\n" > "$dir/.script"
  [ "$quits" = 1 ] && printf 'set on_failure_script_quits 1\n%s' "$(cat "$dir/.script")" > "$dir/.script"
  if [ "$where" = stdout ]; then
    (cd "$dir" && "$teld" -quiet -teld-discrete-time < .script > /dev/full 2> ../err)
  else
    (cd "$dir" && "$teld" -quiet -teld-discrete-time < .script > ../out 2> ../err)
  fi
  status=$?
  if [ "$status" != "$expected" ] || ! grep -qx 'write error: No space left on device' "$scratch/err" ||
    { [ "$where" = set ] && grep -q 'NOT OK\|not reached' "$scratch/out"; }; then
    echo "'$script' with the output on /dev/full ($where): status $status (expected $expected), stderr:"
    cat "$scratch/err"
    fail=1
  fi
done
exit $fail
