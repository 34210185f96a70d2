#!/usr/bin/env bash
# The Debian package CPack makes from this build (a Release build for /usr).
#   vorn_package.sh BUILD-DIR contents   its file name, fields and files, the newest entry of
#                                        its changelog, and lintian finds no error and no
#                                        warning in it
#   vorn_package.sh BUILD-DIR install    as root with apt: `apt-get install` of the file, the
#                                        programs run from /usr/bin (vorntst --version,
#                                        vorn-render on an installed picture, vorn on Xvfb to
#                                        its title picture), then `apt-get purge`, after
#                                        which none of the package's files is left
# The install leaves the machine as it was: it is skipped when a package vorn is known to
# dpkg already or a file of the package exists, and the package is purged however the test
# ends. Two runs at once on one machine take turns.
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
BUILD=$(realpath "$1")
mode=$2
here=$(cd "$(dirname "$0")" && pwd)
SKIP=77
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit $SKIP; }

cache() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }
[ "$(cache CMAKE_INSTALL_PREFIX)" = /usr ] \
  || skip "the package is made from a build for /usr (-DCMAKE_INSTALL_PREFIX=/usr)"
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh package)"
done
if [ "$mode" = install ]; then
  [ "$(id -u)" -eq 0 ] || skip "installing the package needs root"
  command -v apt-get >/dev/null || skip "apt-get is not installed"
elif [ "$mode" = contents ]; then
  command -v lintian >/dev/null || skip "lintian is not installed (scripts/install-deps.sh test)"
fi

package_dir=$(mktemp -d)
installed=
# Purges the package if this test installed it, and removes what the test made.
finish() {
  if [ -n "$installed" ]; then
    echo "purging the package vorn"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 vorn \
      >"$package_dir/purge.log" 2>&1 || { cat "$package_dir/purge.log"; echo "FAIL: apt-get purge vorn"; }
    installed=
  fi
  rm -rf "$package_dir"
}
trap finish EXIT

version=$("$BUILD/vorntst" --version | awk '{print $2}')
arch=$(dpkg --print-architecture)
libdir=$(cache CMAKE_INSTALL_LIBDIR)
(cd "$package_dir" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$package_dir") \
  >"$package_dir/cpack.log" 2>&1 || { cat "$package_dir/cpack.log"; fail "cpack -G DEB"; }
deb="$package_dir/vorn_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$package_dir"; fail "cpack made no $(basename "$deb")"; }
echo "ok: cpack -G DEB made $(basename "$deb")"

# The package's paths, absolute, with a trailing / on folders.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -vx / >"$package_dir/paths"

if [ "$mode" = contents ]; then
  field() { dpkg-deb --field "$deb" "$1"; }
  [ "$(field Package)" = vorn ] && [ "$(field Version)" = "$version" ] \
    && [ "$(field Architecture)" = "$arch" ] \
    || fail "fields: $(field Package) $(field Version) $(field Architecture)"
  depends=$(field Depends)
  for library in libc6 libstdc++6 libpng16-16 libsdl2-2.0-0; do
    [[ ", $depends" == *", $library "* ]] || fail "Depends lacks $library: $depends"
  done
  echo "ok: vorn $version for $arch, depending on $depends"

  for path in /usr/bin/vorn /usr/bin/vorntst /usr/bin/vorn-render \
      /usr/share/vorn/drive_c/VORN/VORN.BMP /usr/share/vorn/drive_c/VORN/G.BMP \
      /usr/share/vorn/drive_c/VORN/B.BMP /usr/share/vorn/drive_c/VORN/A.BMP \
      /usr/share/vorn/drive_c/VORN/F.BMP /usr/share/man/man1/vorn.1.gz \
      /usr/share/man/man1/vorntst.1.gz /usr/share/man/man1/vorn-render.1.gz \
      /usr/share/doc/vorn/copyright /usr/share/doc/vorn/changelog.gz /usr/include/vorn/vorn.h \
      "/usr/$libdir/libvorn_graphics.a" "/usr/$libdir/cmake/vorn/vornConfig.cmake" \
      "/usr/$libdir/pkgconfig/vorn.pc" "/usr/$libdir/pkgconfig/vorn-png.pc"; do
    grep -qxF "$path" "$package_dir/paths" || fail "the package has no $path"
  done
  outside=$(grep -v '^/usr/' "$package_dir/paths")
  [ -z "$outside" ] || fail "the package puts files outside /usr: $outside"
  echo "ok: programs, pictures, manual pages, licence, changelog and development files, all under /usr"

  dpkg-deb --fsys-tarfile "$deb" | tar -xf - -C "$package_dir" ./usr/share/doc/vorn
  newest=$(gzip -dc "$package_dir/usr/share/doc/vorn/changelog.gz" | head -n 1)
  [[ "$newest" == "vorn ($version) "* ]] || fail "the changelog's newest entry is '$newest'"
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$package_dir/usr/share/doc/vorn/copyright" || fail "copyright is not in Debian's format"
  grep -qx ' Permission is hereby granted, free of charge, to any person obtaining a copy' \
    "$package_dir/usr/share/doc/vorn/copyright" || fail "copyright holds no licence text"
  echo "ok: the changelog's newest entry is for $version; copyright is in Debian's format"

  # The pkg-config files name /usr, so that pkg-config leaves out the system's own folders.
  dpkg-deb --fsys-tarfile "$deb" | tar -xf - -C "$package_dir" "./usr/$libdir/pkgconfig"
  flags=$(PKG_CONFIG_PATH="$package_dir/usr/$libdir/pkgconfig" pkg-config --cflags --libs vorn)
  [ "$flags" = "-lvorn_graphics -lvorn_headless -lvorn_terminal -lvorn_frontend -lvorn_platform -pthread " ] \
    || [ "$flags" = "-lvorn_graphics -lvorn_headless -lvorn_terminal -lvorn_frontend -lvorn_platform -pthread" ] \
    || fail "pkg-config --cflags --libs vorn of the package gives '$flags'"
  echo "ok: pkg-config gives the package's libraries and no folder of the system's"

  lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$package_dir/lintian.log" 2>&1
  status=$?
  grep -v 'running with root privileges' "$package_dir/lintian.log"
  [ "$status" -eq 0 ] || fail "lintian finds errors or warnings (status $status)"
  echo "ok: lintian finds no error and no warning"
  echo "1 passed, 0 failed"
  exit 0
fi

# install: one run at a time on this machine, and never over a vorn it has already.
exec 9>/run/lock/vorn-package-test.lock 2>/dev/null || exec 9>/tmp/vorn-package-test.lock
flock -w 600 9 || fail "another package test holds the lock"
known=$(dpkg-query -W -f='${db:Status-Abbrev}' vorn 2>/dev/null)
[ -z "$known" ] || [ "$known" = "un " ] || skip "dpkg knows a package vorn already ($known); left as it is"
touch "$package_dir/existed"
while IFS= read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    [[ "$path" == */ ]] || skip "$path exists already; the package would replace it"
    echo "$path" >>"$package_dir/existed"
  fi
done <"$package_dir/paths"

chmod 755 "$package_dir"  # apt reads the file as its own user
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  -o DPkg::Lock::Timeout=300 "$deb" >"$package_dir/install.log" 2>&1 \
  || { cat "$package_dir/install.log"; fail "apt-get install $deb"; }
echo "ok: apt-get install $(basename "$deb")"

# dpkg's list of the installed files is the package's.
dpkg -L vorn | grep -vx '/\.' | sort >"$package_dir/listed"
sed 's|/$||' "$package_dir/paths" | sort >"$package_dir/expected"
cmp -s "$package_dir/listed" "$package_dir/expected" \
  || { diff "$package_dir/expected" "$package_dir/listed"; fail "dpkg -L vorn is not the package's files"; }

out=$(/usr/bin/vorntst --version) || fail "/usr/bin/vorntst --version: status $?"
[ "$out" = "vorntst $version" ] || fail "/usr/bin/vorntst --version says '$out'"
echo "ok: $out"

pictures=/usr/share/vorn/drive_c/VORN
/usr/bin/vorn-render "$pictures/G.BMP" "$package_dir/g.png" || fail "/usr/bin/vorn-render: status $?"
if command -v compare >/dev/null; then
  differing=$(compare -metric AE "$package_dir/g.png" "$pictures/G.BMP" null: 2>&1)
  [ "$differing" = 0 ] || fail "vorn-render's PNG differs from G.BMP in $differing pixels"
fi
echo "ok: /usr/bin/vorn-render draws the installed G.BMP"

found=$(pkg-config --variable=pcfiledir vorn 2>&1)
[ "$found" = "/usr/$libdir/pkgconfig" ] || fail "pkg-config finds vorn.pc in '$found'"
if command -v man >/dev/null; then
  page=$(man -w vorn-render 2>&1)
  [ "$page" = /usr/share/man/man1/vorn-render.1.gz ] || fail "man -w vorn-render: $page"
fi
echo "ok: pkg-config and man find the installed files"

# vorn from /usr/bin, without --drive-c, opens on the installed title picture. The shared
# part's cleanup ends the window and the display, then comes here.
VORN=/usr/bin/vorn
extra_cleanup() { finish; }
source "$here/vorn_x11_common.sh"
start_display
start_vorn
expect_picture "$pictures/VORN.BMP" installed-title
kill "$vorn_pid" 2>/dev/null
wait "$vorn_pid" 2>/dev/null
vorn_pid=

DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 vorn \
  >"$package_dir/purge.log" 2>&1 || { cat "$package_dir/purge.log"; fail "apt-get purge vorn"; }
installed=
known=$(dpkg-query -W -f='${db:Status-Abbrev}' vorn 2>/dev/null)
[ -z "$known" ] || [ "$known" = "un " ] || fail "after the purge dpkg still knows vorn: '$known'"
left=()
while IFS= read -r path; do
  grep -qxF "$path" "$package_dir/existed" && continue
  if [ -e "$path" ] || [ -L "$path" ]; then left+=("$path"); fi
done <"$package_dir/paths"
[ ${#left[@]} -eq 0 ] || fail "apt-get purge left ${left[*]}"
echo "ok: apt-get purge vorn leaves none of its $(wc -l <"$package_dir/paths") paths behind"
echo "1 passed, 0 failed"
