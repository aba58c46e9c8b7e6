#!/usr/bin/env bash
# A compiler launcher that records the CPU time of each step:
#   cpu-time.sh LOG COMMAND...   runs COMMAND and appends
# "USER SYS<TAB>OUTPUT" (seconds) to LOG, OUTPUT being the argument after -o.
# cmake -DTELD_CPU_TIMES=ON sets it as the compiler launcher, and
# scripts/build-cost.sh reads LOG: CPU time, unlike the wall time in
# .ninja_log, hardly grows when other jobs load the machine.
log=$1
shift
out=""
prev=""
for a in "$@"; do
  [ "$prev" = "-o" ] && out=$a
  prev=$a
done
exec /usr/bin/time -a -o "$log" -f "%U %S	${out//%/%%}" "$@"
