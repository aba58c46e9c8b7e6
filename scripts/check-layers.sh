#!/usr/bin/env bash
# Fails when a file includes a header of a layer above its own, within one
# subsystem. Each subsystem below lists its layers top to bottom; a layer is
# one or more folders (paths below src/) that may include each other, and a
# file belongs to the longest listed folder that holds it. A new folder of a
# subsystem must be given its place here before it builds. Which way the
# subsystems themselves call is cmake/TeldLayers.cmake's business.
set -euo pipefail
cd "$(dirname "$0")/.."

# Subsystems: the directories whose every subfolder must have a layer, and
# the tree whose includes are checked (the tool's commands sit beside its
# core).
subsystems=(tool/core ic3 aig checker/core safety/core smt extension/core hybrid/core)
declare -A scan=([tool/core]=src/tool [ic3]=src/ic3 [aig]=src/aig [checker/core]=src/checker/core
                [safety/core]=src/safety/core [smt]=src/smt
                [extension/core]=src/extension [hybrid/core]=src/hybrid)

# The contract tool. "tool/core" is the files at the top level of
# src/tool/core (the package and the command state).
layers_tool_core=(
  "tool/shell"                          # the commands
  "tool/core/sa"                        # the fault-tree analysis of contracts and its failure utilities
  "tool/core/recept"                    # receptiveness, on top of the implementation checks
  "tool/core/param/param_refinement"    # parametric proof obligations and the parametric checks
  "tool/core/checks"                    # the contract checks
  "tool/core"                           # package start-up and the command state
  "tool/core/translate"                 # specifications into the checker's models and formulas
  "tool/core/compile tool/core/param"   # compilation, its static checks, parametric instantiation
  "tool/core/dumpers"                   # writers of specifications, reports, traces
  "tool/core/results"                   # stored verdicts and the tool's properties
  "tool/core/ltl2duz"                   # tableaux of LTL formulas over a component's symbols
  "tool/core/model"                     # the specification itself
  "tool/core/parser"                    # the QCT grammar
  "tool/core/utils"                     # names, node helpers, symbol tables
  "tool/core/walkers"                   # the walkers of the contract node kinds
)

# The SMT-based IC3 engine.
layers_ic3=(
  "ic3/front"                           # the flat interface, model readers, witness checks
  "ic3/horn"                            # Horn clauses of a transition system
  "ic3/provers ic3/abstraction ic3/linearization"  # the provers and what they refine with
  "ic3/core"                            # frames, cubes, the solver and prover interfaces, options
  "ic3/model"                           # the transition system and its unroller
)

# The AIG engine collection.
layers_aig=(
  "aig/front"                           # the flat interface, proofs, invariant reduction
  "aig/simplification"                  # sequential simplification, liveness extraction
  "aig/engines"                         # the engines, by family
  "aig/cnf"                             # graphs into clauses
  "aig/model"                           # sequential models, options, the prover interface
  "aig/graph"                           # and-inverter graphs and AIGER
  "aig/sat"                             # the SAT interface
)

# The model checker's core. The environment (cinit) starts every package,
# and its header is read by every package: its start-up includes climb, and
# so do a few older includes, listed in scripts/check-layers.exceptions to
# be paid down; any other climbing include fails.
layers_checker_core=(
  "checker/core/bmc"                    # bounded model checking, SAT and SMT
  "checker/core/hrc"                    # the hierarchy of modules
  "checker/core/simulate"               # simulation
  "checker/core/automata"               # automata and their products
  "checker/core/shell"                  # the commands
  "checker/core/mc"                     # BDD model checking
  "checker/core/prob"                   # properties
  "checker/core/trace"                  # traces, their plugins and executors
  "checker/core/fsm"                    # finite state machines, BDD and BE
  "checker/core/enc"                    # the encodings
  "checker/core/trans"                  # transition relations
  "checker/core/dd"                     # the decision-diagram wrapper
  "checker/core/sat"                    # the SAT interface
  "checker/core/be"                     # Boolean expressions
  "checker/core/ltl"                    # LTL rewritings
  "checker/core/wff"                    # formulas
  "checker/core/compile"                # symbol tables, flattening, type checking
  "checker/core/parser"                 # the input grammars
  "checker/core/opt"                    # the options
  "checker/core/set"                    # sets
  "checker/core/node"                   # nodes and their printers
  "checker/core/cinit"                  # the environment and package start-up
  "checker/core/utils"                  # lists, hashes, errors, streams
)

# The safety analyses. The fault-tree package (sa) starts its FMEA
# commands, whose start-up include climbs (listed in the exceptions file).
layers_safety_core=(
  "safety/core/sa/fmea"                 # FMEA tables and the ordering analysis
  "safety/core/sa safety/core/sa/ft safety/core/sa/vestrel"  # cut sets, fault trees and their probabilities, the monitors
  "safety/core/sa/utils"                # primes, expressions, failure-variable helpers
  "safety/core/synth"                   # synthesis of fault-tolerant controllers
  "safety/core/diag"                    # diagnosability
  "safety/core/fault_ext"               # fault extension of models
)

# The SMT solver. The theory solvers that run nested instances reach them
# through the interface of smt/dpll/subsolver.h, which the environment
# implements.
layers_smt=(
  "smt/api smt/opt"                     # the environment, its optimising variant and the flat interface
  "smt/preprocessing"                   # simplifications before solving
  "smt/itp smt/dpll smt/theory"         # the DPLL(T) core, the theory solvers and their interpolants
  "smt/rewriting"                       # term rewriting and the rewrite stack
  "smt/smtlib"                          # the SMT-LIB reader and tracers, over the terms alone
  "smt/terms"                           # terms, their printers and visitors
  "smt/terms/utils"                     # numbers, floats, options, errors, streams
)

# The checker's extensions and their commands. "extension/core/init" is the
# start-up table of every extension package. The circuit package (rbc)
# links with the checker and includes nothing of the extensions.
layers_extension_core=(
  "extension/core/init"                 # the start-up table of the packages
  "extension/shell/kervil"              # the K-Zeno commands
  "extension/core/trace_executor"       # trace-executor programs
  "extension/core/time extension/core/time/printers"  # timed models, their traces and printers
  "extension/core/ltlmc"                # LTL checks on one trace
  "extension/core/ctp"                  # trace property sets
  "extension/core/cores"                # unsatisfiable cores
  "extension/core/cegar extension/core/cegar/refzolt"  # abstraction refinement and its SMT refinement
  "extension/core/bapsl"                # PSL checks by boolean abstraction
  "extension/core/simp"                 # model simplifications
  "extension/core/reqan"                # requirements analysis
  "extension/core/prob"                 # property patterns
  "extension/core/abstraction"          # the hybrid abstraction engine
  "extension/core/psynth"               # parameter synthesis
  "extension/core/kervil"               # LTL under time divergence (K-Zeno)
  "extension/core/qe"                   # quantifier elimination and projection
  "extension/core/compile"              # walkers of the extended model language
  "extension/core/kltl"                 # epistemic LTL
  "extension/core/ic3"                  # IC3 over the SMT encodings
  "extension/core/zoltrix"              # the SMT encodings, their BMC and simulation
  "extension/core/aig"                  # AIGER circuits read as flat models
  "extension/core/walkers"              # printers of the extended model language
  "extension/core/sugar"                # rewritings of core LTL formulas
  "extension/core/rbc"                  # the circuits of the BE layer
)

# The hybrid layer. "hybrid/core" is the files at the top level of
# src/hybrid/core (the start-up of the hybrid packages and its printers).
layers_hybrid_core=(
  "hybrid/core"                         # start-up and shutdown of the hybrid packages
  "hybrid/core/reqan"                   # requirements analysis of hybrid models
  "hybrid/core/scenario"                # scenarios, their monitors and the RAHD printer
  "hybrid/core/hreltl"                  # hybrid LTL and its translations
  "hybrid/core/ltl"                     # the LTL model-checking wrappers and their time bounds
  "hybrid/core/translate"               # translations of networks into discrete models, their traces
  "hybrid/core/dynamics"                # the continuous part of the automata
  "hybrid/core/compile"                 # the hybrid compiler and its commands' helpers
  "hybrid/core/hrc"                     # the hierarchy of hybrid modules
  "hybrid/core/network"                 # networks of processes, symbolic hybrid automata
  "hybrid/core/prop"                    # properties of hybrid models
  "hybrid/core/parser"                  # readers of Pexa models
  "hybrid/core/utils"                   # numbers, polynomials, linear algebra, expressions
)

exceptions=scripts/check-layers.exceptions
status=0
for sub in "${subsystems[@]}"; do
  var="layers_${sub//\//_}[@]"
  table=""
  i=0
  for layer in "${!var}"; do
    for folder in $layer; do table+="$folder $i"$'\n'; done
    i=$((i + 1))
  done
  for dir in src/"$sub"/*/; do
    folder=${dir#src/}
    folder=${folder%/}
    if ! grep -qx "$folder [0-9]*" <<<"$table"; then
      echo "check-layers: src/$folder has no place in the layers of scripts/check-layers.sh"
      status=1
    fi
  done
  # The subsystem's own includes: "file:line:included path".
  root=${sub%%/*}
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"'"$root"'/' "${scan[$sub]}" \
       --include='*.h' --include='*.cpp' --include='*.c' --include='*.y' --include='*.l' |
    sed -E 's/^([^:]*):([0-9]*):[^"]*"([^"]*)".*/\1:\2:\3/' | sort |
    awk -F: -v table="$table" -v exfile="$exceptions" '
      BEGIN {
        n = split(table, rows, "\n")
        for (r = 1; r <= n; r++) if (rows[r] != "") { split(rows[r], f, " "); rank[f[1]] = f[2] }
        while ((getline line < exfile) > 0) {
          if (line ~ /^#/ || line == "") continue
          split(line, f, " "); allowed[f[1] " " f[2]] = 1
        }
      }
      # The layer of a path below src/: its longest listed folder.
      function layer(p,   d) {
        d = p
        while (d ~ /\//) {
          sub(/\/[^\/]*$/, "", d)
          if (d in rank) return d
        }
        return ""
      }
      {
        file = $1; sub(/^src\//, "", file)
        own = layer(file); target = layer($3)
        if (own == "" || target == "") next
        if (rank[target] < rank[own] && !((file " " $3) in allowed)) {
          printf "%s:%s: %s includes %s of the layer above (%s)\n", $1, $2, own, $3, target
          bad = 1
        }
      }
      END { exit bad }' || status=1
done

[ $status -eq 0 ] && echo "check-layers: no include climbs a layer of src/tool, src/ic3, src/aig, src/checker/core, src/safety/core, src/smt, src/extension, src/hybrid"
exit $status
