#!/usr/bin/env bash
# Installs what is missing, builds, and runs the kit:
#   ./run.sh [vorntst] [OPTION...]   the questionnaire, vorntst, in this terminal
#   ./run.sh vorn [OPTION...]        the presentation, vorn, in a window
# The options go to the program (--help lists them). The program runs in the folder
# ./run.sh was started from, so vorn's F12 screenshots land there. VORN_JOBS sets the build's
# parallel jobs (default: the number of processors).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build="$root/build"

program=vorntst
case "${1:-}" in
  vorntst | vorn) program=$1; shift ;;
  -*) ;;  # options for vorntst
  "") ;;
  *) echo "usage: ./run.sh [vorntst|vorn] [OPTION...]" >&2; exit 2 ;;
esac

"$root/scripts/install-deps.sh" run

# Progress of the build on one line of the terminal, rewritten in place and wiped at the end,
# so the program starts on a clean terminal; one line per stage when the output is not a
# terminal. Everything the build said is kept in build/build.log.
show_progress() {
  if [ -t 1 ]; then
    local width line
    width=$(tput cols 2>/dev/null || echo 80)
    while IFS= read -r line; do
      case $line in
        "["*"%]"*) printf '\r\033[K%s' "${line:0:$((width - 1))}" ;;
      esac
    done
    printf '\r\033[K'
  else
    grep --line-buffered -E '^\[ *[0-9]+%\] (Built target|Drawing)' || true
  fi
}

if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "Configuring the build in build/ (first run)..."
  mkdir -p "$build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TESTS=OFF \
    >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
  echo "Building vorn, vorntst and the slide pictures..."
fi
if ! cmake --build "$build" -j "${VORN_JOBS:-$(nproc)}" 2>&1 | tee "$build/build.log" | show_progress; then
  echo "The build failed; what it said:" >&2
  cat "$build/build.log" >&2
  exit 1
fi

if [ "$program" = vorn ] && [ ! -x "$build/vorn" ]; then
  echo "vorn is not built: it needs SDL2 (libsdl2-dev); see $build/configure.log." >&2
  exit 1
fi
exec "$build/$program" "$@"
