# Installation: the programs, the slide pictures where vorn looks for them, and the graphics
# library as the CMake package vorn. find_package(vorn) gives vorn::graphics (the library,
# the emulated PC and the headless frontend; nothing but the C++ library and threads) and
# vorn::terminal and vorn::frontend (the protocol of interactive hosts); the component `png`
# adds vorn::png (frames as PNG files; libpng, libdeflate), the component `window` vorn::window (SDL2)
# and vorn::png.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(VORN_PROGRAMS)
  foreach(program vorn vorntst vorn-render)
    if(TARGET ${program})
      install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
  endforeach()
  # vorn maps drive C: to drive_c beside itself, else to ../share/vorn/drive_c.
  install(DIRECTORY ${CMAKE_BINARY_DIR}/drive_c/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vorn/drive_c)
endif()

install(TARGETS vorn_graphics vorn_platform vorn_headless vorn_terminal vorn_frontend EXPORT vornTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(TARGET vorn_png)
  install(TARGETS vorn_png EXPORT vornPngTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(TARGET vorn_window)
  install(TARGETS vorn_window EXPORT vornWindowTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

# The kit's licence and the notice of the fonts its BIOS font tables come from.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/LICENSE.fonts
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The public headers (cmake/VornHeaders.cmake), under include/vorn/ as in the source tree.
foreach(header ${vorn_public_headers} ${vorn_window_headers})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vorn/${folder})
endforeach()

set(VORN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vorn)
install(EXPORT vornTargets NAMESPACE vorn:: DESTINATION ${VORN_CMAKE_DIR})
if(TARGET vorn_png)
  install(EXPORT vornPngTargets NAMESPACE vorn:: DESTINATION ${VORN_CMAKE_DIR})
endif()
if(TARGET vorn_window)
  install(EXPORT vornWindowTargets NAMESPACE vorn:: DESTINATION ${VORN_CMAKE_DIR})
endif()
if(TARGET vorn_window AND SDL2_FOUND)
  set(VORN_WINDOW_HAS_SDL TRUE)
else()
  set(VORN_WINDOW_HAS_SDL FALSE)
endif()
if(TARGET vorn_window AND X11_FOUND)
  set(VORN_WINDOW_HAS_X11 TRUE)
else()
  set(VORN_WINDOW_HAS_X11 FALSE)
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vornConfig.cmake.in
  ${CMAKE_BINARY_DIR}/vornConfig.cmake INSTALL_DESTINATION ${VORN_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/vornConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/vornConfig.cmake ${CMAKE_BINARY_DIR}/vornConfigVersion.cmake
  DESTINATION ${VORN_CMAKE_DIR})

# The same library for pkg-config (vorn.pc; vorn-png.pc with the PNG part), beside the CMake
# package. The files name the prefix the tree is installed under, as an absolute path taken
# when it is installed (cmake --install --prefix, the Debian package's /usr; DESTDIR is only
# where the files are put), so that pkg-config leaves out the system's own folders
# (-I/usr/include). Configuring fills in all but the prefix; installing fills that in, in a
# folder of its own per prefix, and installs the result.
set(VORN_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(vorn_pc_files vorn)
if(TARGET vorn_png)
  list(APPEND vorn_pc_files vorn-png)
endif()
set(VORN_PC_PREFIX "@VORN_PC_PREFIX@")  # kept for the install
foreach(pc ${vorn_pc_files})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${pc}.pc.in @ONLY)
  install(CODE "
    set(VORN_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    string(MD5 vorn_pc_folder \"\${VORN_PC_PREFIX}\")
    set(vorn_pc_folder \"${CMAKE_BINARY_DIR}/pkgconfig/for-\${vorn_pc_folder}\")
    configure_file(\"${CMAKE_BINARY_DIR}/pkgconfig/${pc}.pc.in\" \"\${vorn_pc_folder}/${pc}.pc\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${VORN_PKGCONFIG_DIR}\" TYPE FILE
         FILES \"\${vorn_pc_folder}/${pc}.pc\")
  ")
endforeach()

if(VORN_PROGRAMS AND NOT EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/VornPackage.cmake)
endif()
