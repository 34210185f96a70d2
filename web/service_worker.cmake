# Writes the page's service worker OUT from IN (web/service_worker.js) with the files of the
# page folder PAGE that it keeps and their version: a hash of their contents, so that a build
# that changes any of them gets a cache of its own. The page fetches the gzip copies of the
# programs' WebAssembly and of drive C:'s files (fetching.js), and the rest by their own
# names; the version hashes the files themselves, since a gzip copy records the time it was
# made. OUT is left as it is when nothing changed.
#   cmake -DPAGE=build-web/page -DIN=web/service_worker.js -DOUT=build-web/page/service_worker.js
#         -P service_worker.cmake
get_filename_component(PAGE "${PAGE}" ABSOLUTE)
if(NOT EXISTS "${PAGE}/index.html")
  message(FATAL_ERROR "No page in ${PAGE}: the service worker keeps its index.html")
endif()
get_filename_component(worker "${OUT}" NAME)
file(GLOB_RECURSE entries RELATIVE "${PAGE}" "${PAGE}/*")
list(SORT entries)
set(files "")
set(digests "")
foreach(entry ${entries})
  if(entry MATCHES "\\.gz$" OR entry STREQUAL worker)
    continue()
  endif()
  set(fetched "${entry}")
  if((entry MATCHES "\\.wasm$" OR entry MATCHES "^drive_c/") AND EXISTS "${PAGE}/${entry}.gz")
    set(fetched "${entry}.gz")
  endif()
  file(SHA256 "${PAGE}/${entry}" digest)
  string(APPEND digests "${fetched} ${digest}\n")
  list(APPEND files "'${fetched}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 version)
list(JOIN files ", " files)

file(READ "${IN}" script)
set(marker "const kit = { version: 'unbuilt', files: [] };")
string(FIND "${script}" "${marker}" where)
if(where EQUAL -1)
  message(FATAL_ERROR "${IN} has no line ${marker}")
endif()
string(REPLACE "${marker}" "const kit = { version: '${version}', files: [${files}] };" script "${script}")
file(WRITE "${OUT}.new" "${script}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
