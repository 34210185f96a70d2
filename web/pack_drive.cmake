# Copies a native build's drive_c into the page's folder, each file with its gzip copy
# (NAME.gz, by the script COMPRESS), and lists the files, one path a line relative to drive_c,
# in drive_c.txt beside it: the page makes them in drive C: and fetches them while the program
# runs (fetching.js).
#   cmake -DFROM=build/drive_c -DTO=build-web/page -DCOMPRESS=web/compress.cmake -P pack_drive.cmake
if(NOT IS_DIRECTORY "${FROM}/VORN")
  message(FATAL_ERROR "No slide pictures in ${FROM}: build the native kit first "
                      "(cmake -S . -B build && cmake --build build), or set VORN_DRIVE_C.")
endif()
file(REMOVE_RECURSE "${TO}/drive_c")
file(COPY "${FROM}/" DESTINATION "${TO}/drive_c")
file(GLOB_RECURSE files RELATIVE "${TO}/drive_c" "${TO}/drive_c/*")
list(SORT files)
list(TRANSFORM files PREPEND "${TO}/drive_c/" OUTPUT_VARIABLE paths)
set(FILES "${paths}")
include("${COMPRESS}")
list(JOIN files "\n" listing)
file(WRITE "${TO}/drive_c.txt" "${listing}\n")
