// The host side of a program's entry in the web page: the machine, drive C:, the page.
#pragma once

#include <functional>

#include <string_view>

#include "../platform/machine.h"
#include "text_crop.h"
#include "web_event.h"

namespace vorn::host {

// The folder drive C: maps to in the page's file system; the page makes the drive's files
// there before the program starts and fills them as they arrive (web/fetching.js).
inline constexpr char kPageDriveFolder[] = "/drive_c";

// Creates the machine from `config` with drive C: at kPageDriveFolder, runs `flow` on the
// page and returns its exit status, which the page also shows. `watch`, if any, is called at
// each of the program's waits (WebFrontend::SetWaitWatch) and may send the page events
// (SendPageEvent). `expected_text`, if any, is the cells the program is known to write on its
// text screens (WebFrontend::ExpectText).
int RunPageProgram(const pc::MachineConfig& config, const std::function<void()>& flow,
                   std::function<void()> watch = {}, const CellBox& expected_text = {});

// Sends the page the event `name` with `detail`, while a program runs on the page.
void SendPageEvent(std::string_view name, const EventDetail& detail);

}  // namespace vorn::host
