# The web build's settings (emcmake cmake -S . -B build-web), read before any target is made:
# the library and the two programs compiled to WebAssembly for the page in web/, nothing else.
# Exceptions are caught (the program's end unwinds to its entry), and the programs' waits
# yield to the browser through Asyncify.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# WebAssembly's 128-bit SIMD (Chromium 91, Firefox 89 on): the copies and fills of
# platform/memory_moves_simd128.* and the compiler's own vectorised loops.
add_compile_options(-msimd128)
add_link_options(-msimd128)
# Link-time optimisation: vorn.wasm 213 KB instead of 232 KB, vorntst.wasm 104 KB instead of
# 124 KB, as fast.
add_compile_options(-flto)
add_link_options(-flto)
set(VORN_TESTS OFF)    # the tests run natively; the page has browser tests of its own
set(VORN_INSTALL OFF)
set(VORN_PROGRAMS ON)
set(VORN_DRIVE_C "${PROJECT_SOURCE_DIR}/build/drive_c" CACHE PATH
  "drive_c of a native build, with the slide pictures the page packs")

# The compiler's JavaScript step needs acorn, which Debian's node-acorn installs among the
# distribution's node modules; the node that runs it may be another than Debian's, so the
# folder is handed over through NODE_PATH on every link.
find_path(VORN_NODE_MODULES acorn/package.json
  PATHS /usr/share/nodejs /usr/lib/nodejs NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT VORN_NODE_MODULES)
  message(FATAL_ERROR "acorn for node not found (Debian: node-acorn); scripts/install-deps.sh web installs it")
endif()
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK
  "${CMAKE_COMMAND} -E env NODE_PATH=${VORN_NODE_MODULES}")
