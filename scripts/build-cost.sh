#!/usr/bin/env bash
# Prints what a build cost: compile seconds per top-level source and test
# directory, the ten slowest translation units, the link time, and the ten
# slowest tests of CTest's last run.
#   bash scripts/build-cost.sh BUILD_DIR
# Times come from BUILD_DIR/.ninja_log (each compile or link runs on one core,
# so its wall time is its CPU time on an idle machine) and from
# BUILD_DIR/Testing/Temporary/LastTest.log. Steps run at once on a busy
# machine each count longer than they would alone; a build configured with
# -DTELD_CPU_TIMES=ON also records each compile's CPU time (user+sys) in
# BUILD_DIR/cpu_times.log, and the script then prints the compile figures
# from it as well, which a loaded machine hardly changes.
set -euo pipefail
dir=${1:?usage: build-cost.sh BUILD_DIR}
log=$dir/.ninja_log
# A build directory kept across changes of the tree keeps the log lines of
# outputs its build no longer makes (objects of files since batched, moved
# or deleted): only the outputs of the current build graph count.
current=$(mktemp)
trap 'rm -f "$current"' EXIT
if command -v ninja >/dev/null 2>&1 && [ -r "$dir/build.ninja" ]; then
  ninja -C "$dir" -t targets all 2>/dev/null | sed 's/: [^:]*$//' >"$current" || true
fi
if [ ! -r "$log" ]; then
  echo "build-cost: no $log (not a Ninja build, or nothing built yet)"
else
  # Ninja appends a line per step run (start and end in ms, mtime, output);
  # a step run again replaces its earlier line. Objects are charged to the
  # first two components of their path (src/bdd, tests/smt, ...), which is
  # where CMake places the object directory of each target.
  awk -F'\t' '
    FILENAME == ARGV[1] { cur[$0] = 1; ncur++; next }
    /^#/ { next }
    NF >= 4 && (ncur == 0 || ($4 in cur)) { t[$4] = ($2 - $1) / 1000.0 }
    function kind(o) {
      if (o ~ /\.(o|obj|gch)$/) return "compile"
      if (o ~ /\.a$/) return "archive"
      if (o ~ /(^|\/)bin\/[^\/]+$/ || o ~ /\/(aigsopgen|bench_[^\/]*)$/) return "link"
      return "other"
    }
    function area(o,   n, p) {
      n = split(o, p, "/")
      if (n >= 3 && (p[1] == "src" || p[1] == "tests" || p[1] == "bench")) return p[1] "/" p[2]
      if (o ~ /teld_test_pch/) return "tests (precompiled header)"
      return "(top level)"
    }
    END {
      for (o in t) {
        k = kind(o); sum[k] += t[o]; cnt[k]++
        if (k == "compile") { byarea[area(o)] += t[o]; nbyarea[area(o)]++ }
        if (k == "link") links[o] = t[o]
      }
      printf "Compile: %.1f s in %d translation units\n", sum["compile"], cnt["compile"]
      for (a in byarea) printf "  %9.1f s %5d  %s\n", byarea[a], nbyarea[a], a | "sort -k1,1 -rn"
      close("sort -k1,1 -rn")
      print "Slowest translation units:"
      for (o in t) if (kind(o) == "compile") printf "  %9.1f s  %s\n", t[o], o | "sort -k1,1 -rn | head -n 10"
      close("sort -k1,1 -rn | head -n 10")
      printf "Link: %.1f s in %d executables (archives %.1f s, other steps %.1f s)\n",
             sum["link"], cnt["link"], sum["archive"], sum["other"]
      for (o in links) printf "  %9.1f s  %s\n", links[o], o | "sort -k1,1 -rn | head -n 3"
      close("sort -k1,1 -rn | head -n 3")
    }' "$current" "$log"
fi
cpu=$dir/cpu_times.log
if [ -r "$cpu" ]; then
  # "USER SYS<TAB>OUTPUT" per compile (scripts/cpu-time.sh); a unit compiled
  # again replaces its earlier line, as in .ninja_log.
  awk -F'\t' '
    FILENAME == ARGV[1] { cur[$0] = 1; ncur++; next }
    NF >= 2 && $2 ~ /\.(o|obj|gch)$/ && (ncur == 0 || ($2 in cur)) { split($1, u, " "); t[$2] = u[1] + u[2] }
    function area(o,   n, p) {
      n = split(o, p, "/")
      if (n >= 3 && (p[1] == "src" || p[1] == "tests" || p[1] == "bench")) return p[1] "/" p[2]
      if (o ~ /teld_(test|library)_pch/) return "(precompiled headers)"
      return "(top level)"
    }
    END {
      for (o in t) { sum += t[o]; cnt++; byarea[area(o)] += t[o]; nbyarea[area(o)]++ }
      printf "Compile CPU (user+sys): %.1f s in %d translation units\n", sum, cnt
      for (a in byarea) printf "  %9.1f s %5d  %s\n", byarea[a], nbyarea[a], a | "sort -k1,1 -rn"
      close("sort -k1,1 -rn")
      print "Slowest translation units by CPU:"
      for (o in t) printf "  %9.1f s  %s\n", t[o], o | "sort -k1,1 -rn | head -n 10"
      close("sort -k1,1 -rn | head -n 10")
    }' "$current" "$cpu"
fi
tests=$dir/Testing/Temporary/LastTest.log
if [ ! -r "$tests" ]; then
  echo "build-cost: no $tests (no CTest run yet)"
else
  # A test's record opens with "N/M Test: NAME" and closes with its
  # "Test time = S sec" line, after the test's own output.
  awk '
    /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); name = $0; out = 0; next }
    /^Output:$/ { out = 1; next }
    /^<end of output>$/ { out = 0; next }
    !out && /^Test time = / && name != "" { t[name] = $4; total += $4; n++; name = "" }
    END {
      printf "Tests: %d run in CTest'"'"'s last run, %.1f s summed; slowest:\n", n, total
      for (k in t) printf "  %9.2f s  %s\n", t[k], k | "sort -k1,1 -rn | head -n 10"
    }' "$tests"
fi
