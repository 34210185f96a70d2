#!/usr/bin/env bash
# `cmake --install` of the build: the programs and the pictures land where vorn finds them
# (the installed vorn opens showing the title picture), and another project builds and runs
# against the installed library through find_package(vorn), and one with a plain Makefile
# through pkg-config (vorn.pc, vorn-png.pc).
# Usage: vorn_install.sh BUILD-DIR
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
BUILD=$1
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
consumer_build=$(mktemp -d)
extra_cleanup() { rm -rf "$prefix" "$consumer_build"; }
trap extra_cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The library folder the build installs into: lib, or lib/TRIPLET for a build for /usr on
# Debian.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
[ -n "$libdir" ] || fail "no CMAKE_INSTALL_LIBDIR in $BUILD/CMakeCache.txt"
cmake --install "$BUILD" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; fail "cmake --install"; }
rm -f "$prefix.log"
for f in bin/vorn bin/vorntst bin/vorn-render share/vorn/drive_c/VORN/VORN.BMP \
         share/vorn/drive_c/VORN/G.BMP share/vorn/drive_c/VORN/B.BMP share/vorn/drive_c/VORN/A.BMP \
         share/vorn/drive_c/VORN/F.BMP share/man/man1/vorn.1.gz share/man/man1/vorntst.1.gz \
         share/man/man1/vorn-render.1.gz include/vorn/vorn.h $libdir/cmake/vorn/vornConfig.cmake \
         $libdir/pkgconfig/vorn.pc $libdir/pkgconfig/vorn-png.pc share/doc/vorn/copyright \
         share/doc/vorn/changelog.gz share/doc/vorn/LICENSE \
         share/doc/vorn/LICENSE.fonts; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
echo "ok: programs, pictures, manual pages, headers and the packages are installed"

# Each installed header compiles by itself against the installed tree alone: its own
# includes name the files beside it, not the source tree's folders.
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
sdl_flags=$(pkg-config --cflags sdl2 2>/dev/null)
while IFS= read -r header; do
  name=${header#"$prefix/include/"}
  # shellcheck disable=SC2086  # the SDL flags are words
  echo "#include <$name>" | "${cxx:-c++}" -std=c++20 -fsyntax-only -x c++ $sdl_flags \
      -I "$prefix/include" - 2>"$consumer_build/header.log" ||
    { cat "$consumer_build/header.log"; fail "$name does not compile by itself"; }
done < <(find "$prefix/include/vorn" -name '*.h' | sort)
echo "ok: every installed header compiles by itself"

# A sanitized build's library needs the same sanitizers in the program that links it.
sanitize=$(sed -n 's/^VORN_SANITIZE:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
flags=()
if [ -n "$sanitize" ]; then
  flags=(-DCMAKE_CXX_FLAGS="-fsanitize=$sanitize" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$sanitize")
fi
# configure_and_build NAME SOURCE-DIR BUILD-DIR [CMAKE-ARGS...] [-- TARGETS...]
configure_and_build() {
  local name=$1 source=$2 build=$3; shift 3
  local args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  cmake -S "$source" -B "$build" "${flags[@]}" "${args[@]}" >"$build.configure.log" 2>&1 \
    || { cat "$build.configure.log"; fail "$name: configure"; }
  local target_args=()
  [ ${#targets[@]} -gt 0 ] && target_args=(--target "${targets[@]}")
  cmake --build "$build" -j "$(nproc)" "${target_args[@]}" >"$build.build.log" 2>&1 \
    || { tail -n 40 "$build.build.log"; fail "$name: build"; }
}

# Graphics only, with X11's headers included first, and neither libpng, SDL2 nor pkg-config
# to be found: the package asks for none of them.
configure_and_build "graphics consumer" "$here/vorn_consumer" "$consumer_build/graphics" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON
"$consumer_build/graphics/consumer" || fail "the consumer's drawing"
echo "ok: a project of its own builds and draws with vorn::graphics alone, X11 headers first"

# The window as a component of its own.
configure_and_build "window consumer" "$here/vorn_consumer_window" "$consumer_build/window" \
  -DCMAKE_PREFIX_PATH="$prefix"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$consumer_build/window/window_consumer" 2>&1)
status=$?
[ "$status" -eq 1 ] && [[ "$out" == *"no display"* ]] \
  || fail "window consumer without a display: status $status, said: $out"
echo "ok: find_package(vorn COMPONENTS window) links vorn::window"

# A component the kit does not have is named, with the ones it has.
unknown="$consumer_build/unknown_component"
mkdir -p "$unknown"
printf '%s\n' 'cmake_minimum_required(VERSION 3.21)' 'project(unknown_component LANGUAGES CXX)' \
  'find_package(vorn REQUIRED COMPONENTS png bogus)' >"$unknown/CMakeLists.txt"
said=$(cmake -S "$unknown" -B "$unknown/build" -DCMAKE_PREFIX_PATH="$prefix" 2>&1)
status=$?
[ "$status" -ne 0 ] && [[ "$said" == *"there is no component bogus; the components of vorn are png and window"* ]] \
  || fail "find_package(vorn COMPONENTS png bogus): status $status, said: $said"
echo "ok: find_package(vorn COMPONENTS bogus) names the unknown component and the known ones"

# The library page's example, exactly as docs/library.md shows it: it draws, loads a picture
# from drive C: (the current folder) and saves the screen.
guide_example="$consumer_build/guide_example"
mkdir -p "$guide_example"
awk '/^<!-- examples\/draw_and_save.cpp -->$/ {found = 1; next}
     found && /^```cpp$/ {inside = 1; next}
     inside && /^```$/ {exit}
     inside {print}' "$here/../../docs/library.md" >"$guide_example/from_guide.cpp"
cmp -s "$guide_example/from_guide.cpp" "$here/../../examples/draw_and_save.cpp" \
  || fail "docs/library.md's example differs from examples/draw_and_save.cpp"
configure_and_build "the library page's example" "$here/../../examples" "$guide_example/build" \
  -DCMAKE_PREFIX_PATH="$prefix"
# run_example NAME PROGRAM FOLDER: runs the library page's example in FOLDER on G.BMP, and checks
# the screen it saves: its background, and the picture at the place it was loaded to.
run_example() {
  local name=$1 program=$2 folder=$3
  (cd "$folder" && cp "$prefix/share/vorn/drive_c/VORN/G.BMP" PICTURE.BMP && "$program") \
    || fail "$name: status $?"
  [ -s "$folder/screen.png" ] || fail "$name wrote no screen.png"
  if command -v convert >/dev/null; then
    at() { convert "$folder/screen.png" -format "%[pixel:p{$1}]" info:; }
    picture=$(convert "$prefix/share/vorn/drive_c/VORN/G.BMP" -format '%[pixel:p{300,200}]' info:)
    [ "$(at 4,4)" = "srgb(0,0,96)" ] || fail "$name: the background is $(at 4,4)"
    [ "$(at 340,240)" = "$picture" ] || fail "$name: the picture shows $(at 340,240), not $picture"
  fi
}
run_example "the library page's example" "$guide_example/build/draw_and_save" "$guide_example"
echo "ok: the library page's example builds against the installed kit and saves its screen"

# Headless, nothing shows the example's failure but standard error: the reader's message once,
# with its reason (after the note of a missing file), and status 1.
printf 'XX' >"$guide_example/NOTABMP.BMP"
for failure in 'C:\GONE.BMP|C:\GONE.BMP: no such file in .
Unknown type. (the file is empty)' \
               'C:\NOTABMP.BMP|Unknown type. (the file starts with "XX", where a bitmap starts with "BM")'; do
  picture=${failure%%|*}
  said=$(cd "$guide_example" && ./build/draw_and_save "$picture" 2>&1 >/dev/null </dev/null)
  status=$?
  [ "$status" -eq 1 ] && [ "$said" = "${failure#*|}" ] \
    || fail "the example on $picture: status $status, said on stderr: $said"
done
echo "ok: the example says its failure on standard error, once, with the reason"

# A plain Makefile, with pkg-config finding the installed kit: the graphics consumer and the
# library page's example, built and run.
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
found=$(pkg-config --variable=pcfiledir vorn)
[ "$found" = "$prefix/$libdir/pkgconfig" ] || fail "pkg-config finds vorn.pc in '$found'"
# The prefix is the one installed to, by its own name: no detour through the pkgconfig folder.
cflags=$(pkg-config --cflags vorn)
[ "$cflags" = "-I$prefix/include " ] || [ "$cflags" = "-I$prefix/include" ] \
  || fail "pkg-config --cflags vorn gives '$cflags', not -I$prefix/include"
version=$("$prefix/bin/vorntst" --version)
[ "vorntst $(pkg-config --modversion vorn)" = "$version" ] \
  || fail "vorn.pc is version $(pkg-config --modversion vorn), the programs say '$version'"
made="$consumer_build/make"
mkdir -p "$made"
make_flags=()
if [ -n "$sanitize" ]; then
  make_flags=(CXXFLAGS="-fsanitize=$sanitize" LDFLAGS="-fsanitize=$sanitize")
fi
make -C "$made" -f "$here/vorn_consumer_make/Makefile" -j 2 "${make_flags[@]}" \
  >"$made.log" 2>&1 || { tail -n 40 "$made.log"; fail "the Makefile consumers: make"; }
"$made/consumer" || fail "the Makefile consumer's drawing"
run_example "the library page's example by pkg-config" "$made/draw_and_save" "$made"
echo "ok: a plain Makefile builds and runs the graphics consumer and the library page's example by pkg-config"

# The kit as a subdirectory of another project, from a checkout in a folder named vorn, with
# its programs built too: the program vorn and the folder vorn no longer meet.
ln -s "$(cd "$here/../.." && pwd)" "$consumer_build/vorn"
configure_and_build "subdirectory consumer" "$here/vorn_consumer" "$consumer_build/subdir" \
  -DVORN_SOURCE="$consumer_build/vorn" -DVORN_PROGRAMS=ON -- consumer vorn
"$consumer_build/subdir/consumer" || fail "the subdirectory consumer's drawing"
[ -x "$consumer_build/subdir/vorn/presenter/vorn" ] || fail "vorn was not built in the subdirectory"
echo "ok: add_subdirectory(vorn) builds the library for a project and the program beside it"

# The installed vorn finds its pictures in ../share/vorn/drive_c.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  VORN="$prefix/bin/vorn"
  pictures="$prefix/share/vorn/drive_c/VORN"
  source "$here/vorn_x11_common.sh"
  start_display
  start_vorn
  expect_picture "$pictures/VORN.BMP" installed-title
  # Not leak-checked, as vorn's window is not (vorn_x11_common.sh): SDL's X11 and D-Bus
  # libraries leave allocations of their own.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$consumer_build/window/window_consumer" \
    || fail "window consumer on a display: status $?"
  echo "ok: the window consumer runs on a display"
fi
echo "1 passed, 0 failed"
