# Copies the page IN to OUT with the script SCRIPT put inline where the page names it
# (<script src="NAME"></script>), so that it runs while the page is read, without a fetch
# of its own.
#   cmake -DIN=web/index.html -DSCRIPT=web/prefetch.js -DOUT=page/index.html -P inline_script.cmake
file(READ "${IN}" page)
file(READ "${SCRIPT}" script)
get_filename_component(name "${SCRIPT}" NAME)
set(tag "<script src=\"${name}\"></script>")
string(FIND "${page}" "${tag}" where)
if(where EQUAL -1)
  message(FATAL_ERROR "${IN} does not name ${name} as ${tag}")
endif()
string(REPLACE "${tag}" "<script>\n${script}</script>" page "${page}")
file(WRITE "${OUT}" "${page}")
