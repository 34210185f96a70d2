#!/usr/bin/env bash
# Installs what is missing, builds, and runs the kit:
#   ./run.sh [vorntst] [OPTION...]   the questionnaire, vorntst, in this terminal
#   ./run.sh vorn [OPTION...]        the presentation, vorn, in a window
#   ./run.sh web [PORT]              both in a web page (WebAssembly), served on 127.0.0.1
#   ./run.sh web --export DIR        the page, both programs and the pictures written into DIR,
#                                    for any static host (docs/web-page.md gives its MIME types)
# The options go to the program (--help lists them). The program runs in the folder
# ./run.sh was started from, so vorn's F12 screenshots land there. Standard input and output
# are the program's alone: the installation and the build read no input and report on stderr,
# so `printf '\r\r\r\r\r\r' | ./run.sh >rating.txt` answers vorntst in line mode. VORN_JOBS
# sets the build's parallel jobs (default: the number of processors).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build="$root/build"

program=vorntst
case "${1:-}" in
  vorntst | vorn | web) program=$1; shift ;;
  -*) ;;  # options for vorntst
  "") ;;
  *) echo "usage: ./run.sh [vorntst|vorn|web] [OPTION...]" >&2; exit 2 ;;
esac
if [ "$program" = web ] && [ "${1:-}" = --export ] && [ -z "${2:-}" ]; then
  echo "usage: ./run.sh web --export DIR" >&2
  exit 2
fi

"$root/scripts/install-deps.sh" "$([ "$program" = web ] && echo web || echo run)" </dev/null >&2

# Progress of the build on one line of the terminal, rewritten in place and wiped at the end,
# so the program starts on a clean terminal; one line per stage when stderr is not a
# terminal. What each build said is added to build/build.log (the first build's too), under
# a line with the time of its run.
show_progress() {
  if [ -t 2 ]; then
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

# Configures FOLDER on its first run (with the configure command that follows), then builds
# it; `what` names it in the messages.
#   configure_and_build FOLDER WHAT BUILT-WHAT COMMAND...
configure_and_build() {
  local folder=$1 what=$2 built=$3
  shift 3
  if [ ! -f "$folder/CMakeCache.txt" ]; then
    echo "Configuring $what in ${folder#"$root"/}/ (first run)..." >&2
    mkdir -p "$folder"
    "$@" </dev/null >"$folder/configure.log" 2>&1 || { cat "$folder/configure.log" >&2; exit 1; }
    echo "Building $built..." >&2
  fi
  local log="$folder/build.log" start
  printf '==== ./run.sh, %s: the build of %s/\n' "$(date '+%F %T')" "${folder#"$root"/}" >>"$log"
  start=$(stat -c %s "$log")
  if ! cmake --build "$folder" -j "${VORN_JOBS:-$(nproc)}" </dev/null 2>&1 | tee -a "$log" |
    show_progress >&2; then
    echo "${what^} failed; what it said:" >&2
    tail -c +"$((start + 1))" "$log" >&2
    exit 1
  fi
}

configure_and_build "$build" "the build" "vorn, vorntst and the slide pictures" \
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TESTS=OFF

# The page: the web build (emscripten) with the slide pictures the native build drew, served
# by a small static server until Ctrl-C.
if [ "$program" = web ]; then
  web="$root/build-web"
  configure_and_build "$web" "the web build" "the web page" \
    emcmake cmake -S "$root" -B "$web" -DCMAKE_BUILD_TYPE=Release -DVORN_DRIVE_C="$build/drive_c"
  if [ "${1:-}" = --export ]; then
    exec cmake -DFROM="$web/page" -DTO="$(realpath -m "$2")" -P "$root/web/export_page.cmake"
  fi
  exec node "$root/web/serve.js" "$web/page" "${1:-8080}"
fi

if [ "$program" = vorn ] && [ ! -x "$build/vorn" ]; then
  echo "vorn is not built: it needs SDL2 (libsdl2-dev); see $build/configure.log." >&2
  exit 1
fi
exec "$build/$program" "$@"
