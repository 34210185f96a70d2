#!/usr/bin/env bash
# `cmake --install` of the build: the programs and the pictures land where vorn finds them
# (the installed vorn opens showing the title picture), and another project builds and runs
# against the installed library through find_package(vorn).
# Usage: vorn_install.sh BUILD-DIR
set -u
BUILD=$1
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
consumer_build=$(mktemp -d)
extra_cleanup() { rm -rf "$prefix" "$consumer_build"; }
trap extra_cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$BUILD" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; fail "cmake --install"; }
rm -f "$prefix.log"
for f in bin/vorn bin/vorntst share/vorn/drive_c/VORN/VORN.BMP share/vorn/drive_c/VORN/G.BMP \
         share/vorn/drive_c/VORN/B.BMP share/vorn/drive_c/VORN/A.BMP share/vorn/drive_c/VORN/F.BMP \
         include/vorn/vorn.h lib/cmake/vorn/vornConfig.cmake; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
echo "ok: programs, pictures, headers and the package are installed"

# A sanitized build's library needs the same sanitizers in the program that links it.
sanitize=$(sed -n 's/^VORN_SANITIZE:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
flags=()
if [ -n "$sanitize" ]; then
  flags=(-DCMAKE_CXX_FLAGS="-fsanitize=$sanitize" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$sanitize")
fi
cmake -S "$here/vorn_consumer" -B "$consumer_build" -DCMAKE_PREFIX_PATH="$prefix" "${flags[@]}" \
  >"$consumer_build/configure.log" 2>&1 || { cat "$consumer_build/configure.log"; fail "find_package(vorn)"; }
cmake --build "$consumer_build" >"$consumer_build/build.log" 2>&1 || { cat "$consumer_build/build.log"; fail "building against vorn::graphics"; }
"$consumer_build/consumer" || fail "the consumer's drawing"
echo "ok: a project of its own builds and draws with vorn::graphics"

# The installed vorn finds its pictures in ../share/vorn/drive_c.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  VORN="$prefix/bin/vorn"
  pictures="$prefix/share/vorn/drive_c/VORN"
  source "$here/vorn_x11_common.sh"
  start_display
  start_vorn
  expect_picture "$pictures/VORN.BMP" installed-title
fi
echo "1 passed, 0 failed"
