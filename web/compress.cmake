# Writes FILE.gz beside each of FILES (a list), gzip at its best compression: the copies the
# page fetches and inflates (fetching.js), and that web/serve.js sends for the page's own files.
#   cmake -DFILES="page/vorn.js;page/vorn.wasm" -P compress.cmake
foreach(file ${FILES})
  file(ARCHIVE_CREATE OUTPUT "${file}.gz" PATHS "${file}" FORMAT raw COMPRESSION GZip
       COMPRESSION_LEVEL 9)
endforeach()
