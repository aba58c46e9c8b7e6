#!/usr/bin/env bash
# Installs the Debian packages that building and testing teld needs, when they are missing.
# With --fuzz also clang, whose libFuzzer builds the fuzz targets (-DTELD_FUZZ=ON).
set -euo pipefail
pkgs=(build-essential cmake ninja-build ccache pkg-config bison flex
      libreadline-dev libxml2-dev libgmp-dev
      googletest libgtest-dev libgmock-dev libbenchmark-dev
      z3)
[ "${1:-}" = "--fuzz" ] && pkgs+=(clang)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
