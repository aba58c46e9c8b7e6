#!/usr/bin/env bash
# Runs the teld binary on one end-to-end case and compares what it shows.
#
# A case is a directory holding:
#   args      optional; the command-line arguments, one per line
#   stdin     optional; fed to standard input (empty input otherwise)
#   files/    optional; copied into the scratch working directory
#   home/     optional; copied into the scratch HOME
#   setup     optional; bash commands run in the scratch working directory
#             before teld starts (for what files/ cannot carry, such as modes)
#   env       optional; NAME=VALUE lines added to teld's environment (a later
#             HOME=... replaces the scratch HOME)
#   ulimit    optional; a limit of virtual memory in kilobytes (ulimit -v)
#             around teld's run, applied in builds without the address
#             sanitizer (which reserves far more address space than that)
#   ulimit_only optional; the case shows what the limit does (running out of
#             memory) and is skipped where the limit is not applied
#   stack     optional; a limit of the stack in kilobytes (ulimit -s) around
#             teld's run, applied in every build
#   interrupt optional; a line of text: once teld has shown it (on either
#             output), the runner sends it SIGINT, as Ctrl-C would
#   no_mutants optional; a line on why the bad-input test makes no mutants of
#             the case (its checks outlast a mutant's time limit in the
#             sanitizer build); this runner ignores it
#   stdout    optional; the expected standard output
#   stderr    optional; the expected standard error
#   status    optional; the expected exit status (0 when absent)
# With TELD_E2E_UPDATE=1 in the environment the case's expected stdout and
# stderr (those it has) are rewritten with what this run showed, for a change
# whose new output has been read and found right. With TELD_E2E_KEEP=DIR the
# run's stdout, stderr, status and the files left in its working directory
# are copied into DIR (scratch paths written as @CWD@ and @HOME@), to compare
# the outputs of two builds.
# In args and the expected texts, @CWD@ and @HOME@ stand for the scratch
# working directory and HOME; in the expected texts @BUILD_DATE@ stands for
# the build date the banner shows (environment variable TELD_BUILD_DATE) and
# @LIBRARY_DIR@ for the library directory built in (TELD_LIBRARY_DIR).
set -u
teld=$1
case_dir=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/teld-e2e.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/cwd" "$scratch/home" "$scratch/out"
[ -d "$case_dir/files" ] && cp -R "$case_dir/files/." "$scratch/cwd/"
[ -d "$case_dir/home" ] && cp -R "$case_dir/home/." "$scratch/home/"

build_date=${TELD_BUILD_DATE:-}
library_dir=${TELD_LIBRARY_DIR:-}
subst() {
  sed -e "s|@CWD@|$scratch/cwd|g" -e "s|@HOME@|$scratch/home|g" \
      -e "s|@BUILD_DATE@|$build_date|g" -e "s|@LIBRARY_DIR@|$library_dir|g" "$1"
}

if [ -f "$case_dir/setup" ]; then
  (cd "$scratch/cwd" && HOME="$scratch/home" bash "$case_dir/setup") || { echo "setup failed"; exit 1; }
fi

extra_env=()
if [ -f "$case_dir/env" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    [ -n "$line" ] && extra_env+=("$(printf '%s' "$line" | sed -e "s|@CWD@|$scratch/cwd|g" -e "s|@HOME@|$scratch/home|g")")
  done < "$case_dir/env"
fi

args=()
if [ -f "$case_dir/args" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    args+=("$(printf '%s' "$line" | sed -e "s|@CWD@|$scratch/cwd|g" -e "s|@HOME@|$scratch/home|g")")
  done < "$case_dir/args"
fi
input=/dev/null
[ -f "$case_dir/stdin" ] && input="$case_dir/stdin"

vlimit=
if [ -f "$case_dir/ulimit" ] && ! grep -q __asan_init "$teld"; then
  vlimit=$(tr -d ' \n' < "$case_dir/ulimit")
fi
slimit=
[ -f "$case_dir/stack" ] && slimit=$(tr -d ' \n' < "$case_dir/stack")
if [ -z "$vlimit" ] && [ -f "$case_dir/ulimit_only" ]; then
  echo "skipped: no memory limit under the address sanitizer"
  exit 0
fi

run_teld() {
  cd "$scratch/cwd" && { [ -z "$vlimit" ] || ulimit -v "$vlimit"; } && { [ -z "$slimit" ] || ulimit -s "$slimit"; } &&
    exec env -i PATH="$PATH" HOME="$scratch/home" TERM=dumb LC_ALL=C \
   ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
   ${extra_env[@]+"${extra_env[@]}"} "$teld" "${args[@]}" < "$input" > "$scratch/out/stdout" 2> "$scratch/out/stderr"
}
if [ -f "$case_dir/interrupt" ]; then
  text=$(head -n 1 "$case_dir/interrupt")
  (run_teld) &
  pid=$!
  # teld is waited for as long as it runs (ctest's timeout bounds the case);
  # a teld that ends without the text is no reason to signal it.
  until grep -qF -- "$text" "$scratch/out/stdout" "$scratch/out/stderr" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
  done
  kill -INT "$pid" 2>/dev/null
  wait "$pid"
  status=$?
else
  (run_teld)
  status=$?
fi

unsubst() {
  sed -e "s|$scratch/cwd|@CWD@|g" -e "s|$scratch/home|@HOME@|g" "$1"
}
if [ -n "${TELD_E2E_KEEP:-}" ]; then
  # What the run showed and the files it left, scratch paths named as in the
  # case, for comparing two builds' outputs.
  mkdir -p "$TELD_E2E_KEEP/files"
  for s in stdout stderr; do unsubst "$scratch/out/$s" > "$TELD_E2E_KEEP/$s"; done
  echo "$status" > "$TELD_E2E_KEEP/status"
  (cd "$scratch/cwd" && find . -type f | sort) | while IFS= read -r f; do
    mkdir -p "$TELD_E2E_KEEP/files/$(dirname "$f")"
    if grep -Iq . "$scratch/cwd/$f" 2>/dev/null; then
      unsubst "$scratch/cwd/$f" > "$TELD_E2E_KEEP/files/$f"
    else
      cp "$scratch/cwd/$f" "$TELD_E2E_KEEP/files/$f"
    fi
  done
fi

if [ -n "${TELD_E2E_UPDATE:-}" ]; then
  for s in stdout stderr; do
    [ -f "$case_dir/$s" ] && unsubst "$scratch/out/$s" > "$case_dir/$s"
  done
fi

fail=0
expected_status=0
[ -f "$case_dir/status" ] && expected_status=$(tr -d ' \n' < "$case_dir/status")
if [ "$status" != "$expected_status" ]; then
  echo "exit status: expected $expected_status, got $status"
  fail=1
fi
for s in stdout stderr; do
  if [ -f "$case_dir/$s" ]; then
    if ! diff -u <(subst "$case_dir/$s") "$scratch/out/$s" > "$scratch/out/$s.diff"; then
      echo "$s differs (expected vs actual):"
      cat "$scratch/out/$s.diff"
      fail=1
    fi
  fi
done
if [ $fail -ne 0 ]; then
  echo "--- stderr was:"; cat "$scratch/out/stderr"
fi
exit $fail
