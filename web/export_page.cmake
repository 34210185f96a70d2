# Writes the page into one folder for any static host: the page, the element other pages
# embed, both programs and the pictures of drive C:, all at addresses relative to the folder.
#   cmake -DFROM=build-web/page -DTO=DIR -P web/export_page.cmake
if(NOT EXISTS "${FROM}/index.html" OR NOT EXISTS "${FROM}/vorn.wasm" OR NOT EXISTS "${FROM}/vorntst.wasm")
  message(FATAL_ERROR "No web build in ${FROM}: build it first (./run.sh web, or "
                      "emcmake cmake -S . -B build-web && cmake --build build-web).")
endif()
if(NOT TO)
  message(FATAL_ERROR "No folder to export to: -DTO=DIR")
endif()
file(MAKE_DIRECTORY "${TO}")
file(REMOVE_RECURSE "${TO}/drive_c")
file(GLOB entries RELATIVE "${FROM}" "${FROM}/*")
foreach(entry ${entries})
  file(COPY "${FROM}/${entry}" DESTINATION "${TO}")
endforeach()
get_filename_component(where "${TO}" ABSOLUTE)
message(STATUS "The page is in ${where}: serve it as static files, .wasm as application/wasm")
