#!/usr/bin/env bash
# Installs the Debian packages the kit needs to build, run and test, when any is missing.
# Usage: scripts/install-deps.sh [run|web|package|test]
#   run: what ./run.sh needs; web: also the web build (./run.sh web); package: also the
#   manual pages and the Debian package (cpack -G DEB); test: everything, and the browser
#   tests' npm packages (tests/web/package-lock.json).
set -euo pipefail

run_packages=(
  cmake g++ make pkg-config
  libsdl2-dev libpng-dev libdeflate-dev libx11-dev
  libseccomp-dev  # vorn-render confines each worker that draws a file
  console-setup-linux
)
# The manual pages are made from the programs' --help by help2man; CPack's DEB generator
# finds the package's dependencies with dpkg-shlibdeps (dpkg-dev), which needs `file`.
package_packages=(help2man dpkg-dev file)
test_packages=(
  lintian
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux xvfb xdotool xauth x11-apps x11-utils imagemagick openbox
  libsdl2-image-dev libgif-dev giflib-tools netpbm libstb-dev
  libsimde-dev  # renders the web build's SIMD128 lanes natively, for their tests
  tesseract-ocr tesseract-ocr-eng  # reads the page's text screen back, for its legibility tests
)

# The web build: Debian's emscripten (its JavaScript step needs node-acorn) and node; the
# browser tests: Chromium and Firefox, driven by puppeteer-core from npm.
web_packages=(emscripten node-acorn nodejs)
browser_test_packages=(chromium firefox-esr)

wanted=("${run_packages[@]}")
case "${1:-run}" in
  web) wanted+=("${web_packages[@]}") ;;
  package) wanted+=("${package_packages[@]}") ;;
  test) wanted+=("${package_packages[@]}" "${test_packages[@]}" "${web_packages[@]}"
                 "${browser_test_packages[@]}") ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm comes with some node packages and on its own with Debian's.
if [ "${1:-run}" = test ] && ! command -v npm >/dev/null; then missing+=(npm); fi

if [ ${#missing[@]} -ne 0 ]; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# The browser tests' client, as the lock file pins it.
if [ "${1:-run}" = test ]; then
  web_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
  installed="$web_tests/node_modules/.package-lock.json"  # npm writes it on every install
  if [ ! -f "$installed" ] || [ "$web_tests/package-lock.json" -nt "$installed" ]; then
    echo "Installing the browser tests' npm packages" >&2
    npm ci --prefix "$web_tests" --no-audit --no-fund --loglevel=error >&2
  fi
fi
