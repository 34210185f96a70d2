# Installation: the programs, the slide pictures where vorn looks for them, and the graphics
# library as an exported CMake package (find_package(vorn) gives vorn::graphics, vorn::platform
# and vorn::host).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

foreach(program vorn vorntst vorn-render)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# vorn maps drive C: to drive_c beside itself, else to ../share/vorn/drive_c.
install(DIRECTORY ${CMAKE_BINARY_DIR}/drive_c/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vorn/drive_c)

set_target_properties(vorn_graphics PROPERTIES EXPORT_NAME graphics)
set_target_properties(vorn_platform PROPERTIES EXPORT_NAME platform)
set_target_properties(vorn_host PROPERTIES EXPORT_NAME host)
install(TARGETS vorn_graphics vorn_platform vorn_host EXPORT vornTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vorn)
install(FILES ${PROJECT_SOURCE_DIR}/vorn.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vorn)
foreach(folder video draw mouse import platform)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vorn/${folder}
    FILES_MATCHING PATTERN "*.h")
endforeach()

set(VORN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vorn)
install(EXPORT vornTargets NAMESPACE vorn:: DESTINATION ${VORN_CMAKE_DIR})
set(VORN_HOST_HAS_SDL ${SDL2_FOUND})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vornConfig.cmake.in
  ${CMAKE_BINARY_DIR}/vornConfig.cmake INSTALL_DESTINATION ${VORN_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/vornConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/vornConfig.cmake ${CMAKE_BINARY_DIR}/vornConfigVersion.cmake
  DESTINATION ${VORN_CMAKE_DIR})
