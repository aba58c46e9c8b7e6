#!/usr/bin/env bash
# Fails when a file of the contract tool includes a header of a layer above
# its own. The layers of src/tool, top to bottom, are listed below; folders
# on one line form one layer and may include each other. A new folder of
# src/tool/core must be given its place here before it builds.
set -euo pipefail
cd "$(dirname "$0")/.."

# Top to bottom. "core" is the files at the top level of src/tool/core
# (the package and the command state).
layers=(
  "shell"           # src/tool/shell: the commands
  "recept"          # receptiveness, on top of the implementation checks
  "checks"          # the contract checks
  "core"            # package start-up and the command state
  "translate"       # specifications into the checker's models and formulas
  "compile param"   # compilation, its static checks, parametric instantiation
  "dumpers"         # writers of specifications, reports, traces
  "results"         # stored verdicts and the tool's properties
  "ltl2duz"         # tableaux of LTL formulas over a component's symbols
  "model"           # the specification itself
  "parser"          # the QCT grammar
  "utils"           # names, node helpers, symbol tables
  "walkers"         # the walkers of the contract node kinds
)

declare -A rank=()
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
done

# The layer of a path below src/tool, or of an include path "tool/...".
layer_of() {
  local rest=${1#tool/}
  case "$rest" in
    shell/*) echo shell ;;
    core/*/*) rest=${rest#core/}; echo "${rest%%/*}" ;;
    core/*) echo core ;;
    *) echo "?" ;;
  esac
}

status=0
for dir in src/tool/core/*/; do
  folder=$(basename "$dir")
  if [ -z "${rank[$folder]+x}" ]; then
    echo "check-layers: src/tool/core/$folder has no place in the layers of scripts/check-layers.sh"
    status=1
  fi
done

while IFS= read -r file; do
  own=$(layer_of "${file#src/}")
  [ -n "${rank[$own]+x}" ] || continue
  while IFS=: read -r line inc; do
    target=$(layer_of "$inc")
    [ -n "${rank[$target]+x}" ] || continue
    if [ "${rank[$target]}" -lt "${rank[$own]}" ]; then
      echo "$file:$line: $own includes $inc of the layer above ($target)"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"tool/' "$file" |
           sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
done < <(find src/tool -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.y' -o -name '*.l' \) | sort)

[ $status -eq 0 ] && echo "check-layers: no include climbs a layer of src/tool"
exit $status
