#!/bin/sh
# Costs that must stay linear in the size of one input: the syntax check of
# a SUB array of n elements, of n/10 one-port components and of n/10
# one-port components each instantiated as a SUB of its own type, and the
# loading of a 10n-gate AND chain as a flat AIG model (bench_aig_flat_load);
# each case at its size and at 10 times it.
# Prints CPU seconds (least of 5, start-up included), the peak memory of
# the 10n run, and the ratio 10n / n (about 10 when the cost is linear).
#
#   bench/tool/linear_inputs/run.sh [build-dir] [n [case...]]
#
# The build directory must hold bin/teld and bench/bench_aig_flat_load
# (-DTELD_BENCHMARKS=ON); without one a Release tree is built under
# build/bench-linear-inputs. n defaults to 10000; the cases (subs,
# components, instances, aig) to all four.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

if [ $# -ge 1 ] && [ -x "$1/bin/teld" ]; then
  build=$1
  shift
else
  build=$root/build/bench-linear-inputs
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTELD_TESTS=OFF -DTELD_BENCHMARKS=ON >/dev/null
  cmake --build "$build" --target teld bench_aig_flat_load -j3 >/dev/null
fi
n=${1:-10000}
[ $# -ge 1 ] && shift
cases=${*:-subs components instances aig}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# gen KIND SIZE FILE: the input of one case.
gen() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
kind, n, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
if kind == 'aig':
    # g_k = g_{k-1} & x_(k mod 1000): a chain of n gates over 1000 inputs,
    # its last gate the output (ASCII AIGER).
    inputs = 1000
    lines = ['aag %d %d 0 1 %d' % (inputs + n, inputs, n)]
    lines += [str(2 * (i + 1)) for i in range(inputs)]
    lines.append(str(2 * (inputs + n)))
    prev = 2
    for k in range(n):
        lhs = 2 * (inputs + 1 + k)
        lines.append('%d %d %d' % (lhs, prev, 2 * (1 + (k + 1) % inputs)))
        prev = lhs
    open(path, 'w').write('\n'.join(lines) + '\n')
    sys.exit(0)
out = ['COMPONENT Top system', 'INTERFACE', '  INPUT PORT x : boolean;',
       '  CONTRACT k assume : TRUE; guarantee : TRUE;']
if kind == 'subs':
    out += ['REFINEMENT', '  SUB s : array (%d) of Leaf;' % n, '  CONTRACT k REFINEDBY s[0].k;',
            'COMPONENT Leaf', 'INTERFACE', '  INPUT PORT x : boolean;',
            '  CONTRACT k assume : TRUE; guarantee : TRUE;']
else:
    if kind == 'instances':
        out += ['REFINEMENT'] + ['  SUB s%d : C%d;' % (i, i) for i in range(n)]
    for i in range(n):
        out += ['COMPONENT C%d' % i, 'INTERFACE', '  INPUT PORT x : boolean;']
open(path, 'w').write('\n'.join(out) + '\n')
PY
}

# timed IN OUT COMMAND...: runs the command with standard input IN and both
# outputs to OUT; prints its CPU seconds (to the microsecond the kernel
# counts: /usr/bin/time rounds to 0.01 s, a tenth of the 1x runs) and peak
# kilobytes.
timed() {
  python3 - "$@" <<'PY'
import os, sys
stdin, out, argv = sys.argv[1], sys.argv[2], sys.argv[3:]
pid = os.fork()
if pid == 0:
    os.dup2(os.open(stdin, os.O_RDONLY), 0)
    fd = os.open(out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    os.dup2(fd, 1)
    os.dup2(fd, 2)
    os.execv(argv[0], argv)
_, _, usage = os.wait4(pid, 0)
print('%.4f %d' % (usage.ru_utime + usage.ru_stime, usage.ru_maxrss))
PY
}

# run KIND FILE: CPU seconds and peak kilobytes of one run, on one line.
run() {
  if [ "$1" = aig ]; then
    timed /dev/null "$work/out" "$build/bench/bench_aig_flat_load" "$2"
    grep -q '^read ' "$work/out" || { echo "not loaded: $2" >&2; exit 1; }
  else
    printf 'teld_check_syntax -i %s\nquit\n' "$2" > "$work/cmd"
    timed "$work/cmd" "$work/out" "$build/bin/teld" -quiet
    grep -q 'syntactically correct' "$work/out" || { echo "not accepted: $2" >&2; exit 1; }
  fi
}

# best KIND FILE: the least CPU seconds of 5 runs and the peak memory.
best() {
  b=
  for _ in 1 2 3 4 5; do
    set -- "$1" "$2" $(run "$1" "$2")
    b=$(awk -v a="$3" -v c="${b:-$3}" 'BEGIN {print (a < c ? a : c)}')
    kb=$4
  done
  echo "$b $kb"
}

printf '%-10s %9s %8s %8s %9s %7s\n' case n 1x_s 10x_s 10x_MB ratio
for kind in $cases; do
  size=$n
  case $kind in components | instances) size=$((n / 10)) ;; esac
  [ $kind = aig ] && size=$((10 * n))
  gen $kind $size "$work/one.in"
  gen $kind $((10 * size)) "$work/ten.in"
  set -- $(best $kind "$work/one.in") $(best $kind "$work/ten.in")
  printf '%-10s %9s %8s %8s %9s %7s\n' $kind $size "$1" "$3" $(($4 / 1024)) \
    "$(awk -v a="$1" -v b="$3" 'BEGIN {printf "%.2f", (a > 0 ? b / a : 0)}')"
done
