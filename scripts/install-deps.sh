#!/usr/bin/env bash
# Installs the Debian packages the kit needs to build, run and test, when any is missing.
# Usage: scripts/install-deps.sh [run|test]   (run: what ./run.sh needs; test: everything)
set -euo pipefail

run_packages=(
  cmake g++ make pkg-config
  libsdl2-dev libpng-dev
  console-setup-linux
)
test_packages=(
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux xvfb xdotool xauth x11-apps imagemagick openbox
  libsdl2-image-dev libgif-dev giflib-tools netpbm libstb-dev
)

wanted=("${run_packages[@]}")
if [ "${1:-run}" = test ]; then wanted+=("${test_packages[@]}"); fi

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
