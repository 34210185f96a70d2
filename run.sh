#!/usr/bin/env bash
# Installs what is missing, builds, and runs the kit:
#   ./run.sh        the questionnaire, vorntst, in this terminal
#   ./run.sh vorn   the presentation, vorn, in a window
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
case "${1:-vorntst}" in
  vorntst) exec build/vorntst ;;
  vorn)
    if [ ! -x build/vorn ]; then echo "vorn is not built yet." >&2; exit 1; fi
    exec build/vorn ;;
  *) echo "usage: ./run.sh [vorn]" >&2; exit 2 ;;
esac
