#!/usr/bin/env bash
# Installs the Debian packages that building and testing teld needs, when they are missing.
# clang compiles the sanitizer test build (scripts/test.sh) and, with its
# libFuzzer, the fuzz targets (-DTELD_FUZZ=ON); --fuzz, which installed it
# once, is still taken and adds nothing.
# With --bench also the peers the benchmarks run beside teld's engines (the SAT
# solvers PicoSAT and CaDiCaL of bench/sat/run.sh, the BDD package BuDDy of
# bench/bdd's bench_bdd_peer); nothing else uses them. The model checker
# berkeley-abc is a test package: the AIGER tests and the IC3 differential
# tests take it as their oracle, and bench/ic3/run.sh, bench/aig/run.sh and
# bench/checker/core/mc/run_abc.py run it as a peer. Graphviz is a test
# package: the DOT graphs of automata are read back by its dot. MPFR is a test package
# too: the enclosures of exp, sin and pi are checked against it, and their
# benchmark times it beside them. The fault-tree tests run the probability
# scripts teld writes with python3. The trace-executor tests compile the C
# programs teld writes against Expat. GNU time records each compile's CPU
# time in the test build (scripts/cpu-time.sh) and times the tool benchmarks.
set -euo pipefail
pkgs=(build-essential cmake ninja-build ccache pkg-config bison flex
      libreadline-dev libxml2-dev libxml2-utils libgmp-dev libmpfr-dev
      googletest libgtest-dev libgmock-dev libbenchmark-dev
      clang z3 cvc5 berkeley-abc graphviz clang-format python3
      libexpat1-dev time)
for arg in "$@"; do
  case "$arg" in
    --fuzz) ;;
    --bench) pkgs+=(picosat cadical libbdd-dev) ;;
  esac
done
# A faster linker, taken by CMake when present; the build works without it.
optional=(mold)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for p in "${pkgs[@]}"; do installed "$p" || missing+=("$p"); done
extra=()
for p in "${optional[@]}"; do installed "$p" || extra+=("$p"); done
[ ${#missing[@]} -eq 0 ] && [ ${#extra[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
if [ ${#extra[@]} -gt 0 ]; then
  echo "installing: ${extra[*]}"
  { [ ${#missing[@]} -gt 0 ] || $SUDO apt-get update -qq; } &&
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${extra[@]}" ||
    echo "note: ${extra[*]} not installed; the build uses another linker"
fi
