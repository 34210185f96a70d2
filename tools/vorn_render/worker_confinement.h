// The confinement of a vorn-render worker: no new privileges, and a seccomp filter that lets
// it compute, read and write the descriptors it holds or is handed, and nothing else: no file
// opened by name, no socket made, no process or thread started, no program run. A call
// outside the filter fails with EPERM, so a reader that tries to open a file meets an
// ordinary failure.
#pragma once

#include <string>

namespace vorn::render {

// Confines the calling process for the rest of its life; false, with the reason, when the
// system refuses.
bool ConfineWorker(std::string& error);

}  // namespace vorn::render
