# The public headers of the library: <vorn/vorn.h> is the table of contents, and the rest are
# the headers it and the emulated PC's public parts include. The library's internal headers
# are neither installed nor reachable as <vorn/...>.
set(vorn_public_headers
  vorn.h
  video/screen_state.h video/svga.h video/mode_switch.h video/pixels.h video/pages.h
  draw/shapes.h draw/image_block.h draw/scan_line.h draw/text.h
  mouse/mouse_events.h mouse/cursor.h
  import/loader.h
  platform/bios.h platform/console.h platform/console_backend.h platform/dos_file_table.h
  platform/dos_files.h platform/frame.h platform/frontend.h platform/keyboard.h
  platform/keyboard_buffer.h platform/machine.h platform/mouse_driver.h platform/process_state.h
  platform/program_end.h platform/safe_point.h platform/text_screen.h platform/video_adapter.h
  host/headless_frontend.h host/terminal_console.h host/line_console.h
  host/terminal_keys.h host/frontend_protocol.h host/viewport.h
  host/drive_folder.h)
set(vorn_window_headers host/sdl_program.h host/png_file.h)

# In the build tree, <vorn/...> reaches the same headers through forwarding headers, so that a
# project that adds the kit as a subdirectory writes the same includes as one that installs it.
set(VORN_BUILD_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
foreach(header ${vorn_public_headers} ${vorn_window_headers})
  set(forward ${VORN_BUILD_INCLUDE_DIR}/vorn/${header})
  set(content "#pragma once\n#include \"${PROJECT_SOURCE_DIR}/${header}\"\n")
  if(EXISTS ${forward})
    file(READ ${forward} current)
  else()
    set(current "")
  endif()
  if(NOT current STREQUAL content)
    file(WRITE ${forward} "${content}")
  endif()
endforeach()
