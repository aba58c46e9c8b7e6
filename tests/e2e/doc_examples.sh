#!/usr/bin/env bash
# Runs the examples of one page of docs/ with the teld binary.
#
# A fenced block whose info string is "LANG file=NAME" is written to NAME
# (relative to a scratch directory) before anything runs; "error" after
# the name marks a file that is meant to be refused. Each "teld" block is
# a script run by a fresh teld (-quiet -s) in that directory, in page
# order: over discrete time (-teld-discrete-time), or over the time model
# its info string names, "teld time=hybrid" (no time flag) or "teld
# time=timed" (-teld-timed). The "<!-- shows: TEXT -->" lines after it
# are texts its output must contain, the "<!-- writes: NAME -->" lines
# files it must leave in the directory. Output with "rror" fails a script
# unless one of its shown texts expects it.
set -u
teld=$1
page=$2
[ -x "$teld" ] || { echo "no teld binary at $teld"; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/teld-doc.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Split the page: files into the scratch directory, scripts, their time
# models and their expected texts and files into numbered files.
awk -v dir="$scratch" '
  /^```/ {
    if (inblock) {
      inblock = 0
      if (kind == "file") close(target)
      if (kind == "script") {
        n++
        printf "%s", script > (dir "/.script" n); close(dir "/.script" n); script = ""
        printf "%s\n", time > (dir "/.time" n); close(dir "/.time" n)
      }
      next
    }
    inblock = 1; kind = ""
    if ($0 ~ /^```teld( time=[a-z]+)?$/) {
      kind = "script"; time = "discrete"
      if (match($0, /time=[a-z]+/)) time = substr($0, RSTART + 5, RLENGTH - 5)
      next
    }
    if (match($0, /file=[^ ]+/)) {
      target = dir "/" substr($0, RSTART + 5, RLENGTH - 5)
      sub(/\/[^\/]*$/, "", target); system("mkdir -p \"" target "\"")
      target = dir "/" substr($0, RSTART + 5, RLENGTH - 5); kind = "file"
      printf "" > target
    }
    next
  }
  inblock && kind == "file" { print > target; next }
  inblock && kind == "script" { script = script $0 "\n"; next }
  /^<!-- shows: .* -->$/ { t = $0; sub(/^<!-- shows: /, "", t); sub(/ -->$/, "", t); print t >> (dir "/.shows" n); next }
  /^<!-- writes: .* -->$/ { t = $0; sub(/^<!-- writes: /, "", t); sub(/ -->$/, "", t); print t >> (dir "/.writes" n); next }
' "$page"

fail=0
i=1
while [ -f "$scratch/.script$i" ]; do
  case $(cat "$scratch/.time$i") in
    discrete) time_flag=(-teld-discrete-time) ;;
    hybrid) time_flag=() ;;
    timed) time_flag=(-teld-timed) ;;
    *) echo "example $i of $page names an unknown time model: $(cat "$scratch/.time$i")"; exit 1 ;;
  esac
  out=$(cd "$scratch" && env -i PATH="$PATH" HOME="$scratch" TERM=dumb LC_ALL=C "$teld" -quiet -s ${time_flag[@]+"${time_flag[@]}"} \
        < "$scratch/.script$i" 2>&1)
  expects_error=0
  if [ -f "$scratch/.shows$i" ]; then
    while IFS= read -r text; do
      case "$text" in *rror*) expects_error=1 ;; esac
      if ! printf '%s\n' "$out" | grep -qF -- "$text"; then
        echo "example $i of $page does not show: $text"
        fail=1
      fi
    done < "$scratch/.shows$i"
  fi
  if [ -f "$scratch/.writes$i" ]; then
    while IFS= read -r name; do
      if [ ! -f "$scratch/$name" ]; then
        echo "example $i of $page does not write: $name"
        fail=1
      fi
    done < "$scratch/.writes$i"
  fi
  if [ $expects_error -eq 0 ] && printf '%s\n' "$out" | grep -q "rror"; then
    echo "example $i of $page fails:"
    fail=1
  fi
  [ $fail -ne 0 ] && { echo "--- script:"; cat "$scratch/.script$i"; echo "--- output:"; printf '%s\n' "$out"; exit 1; }
  i=$((i + 1))
done
[ $i -gt 1 ] || { echo "no example found in $page"; exit 1; }
exit 0
