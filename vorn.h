// The VORN graphics library: modes and screen, drawing, mouse, image import, and the
// emulated PC it runs on. Everything is in namespace vorn, the PC in vorn::pc.
#pragma once

#include "video/screen_state.h"  // ScreenState, the global record
#include "video/svga.h"          // mode search, resolution setters, text mode
#include "video/mode_switch.h"   // VBE detection, modes, pages, clip, bank window
#include "video/pixels.h"        // colours and pixel values, PutPixel, ClearScreen
#include "video/pages.h"         // displayed page
#include "draw/shapes.h"         // lines, boxes, circles
#include "draw/image_block.h"    // image blocks
#include "draw/scan_line.h"      // scan lines and row converters
#include "draw/text.h"           // BIOS-font text
#include "mouse/mouse_events.h"  // mouse event routine and settings
#include "mouse/cursor.h"        // software cursor
#include "import/loader.h"       // BMP, ICO, CUR, PCX and GIF
#include "platform/machine.h"    // the emulated PC the library runs on (vorn::pc)
#include "platform/dos_files.h"  // its drives: SetDriveFolder, in-memory files
#include "platform/program_end.h"  // running a program's flow, and its exit status
