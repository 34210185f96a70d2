// Drive C: of the web page, whose pictures arrive while the program runs: see
// WebFrontend::AwaitFile. The page (web/fetching.js) makes every file of the drive's listing
// at once, empty until its bytes arrive; a DOS open of one waits here until the page has
// written it, or removed it as one that could not be fetched (then it reads as missing).
#include <emscripten.h>

#include <string>

#include "host/web_frontend.h"

namespace vorn::host {
namespace {

// Resolves when the file at `path` is complete or gone; at once for a file the page does
// not fetch.
EM_ASYNC_JS(void, PageAwaitFile, (const char* path), {
  if (Module.vornDrive) await Module.vornDrive.arrived(UTF8ToString(path));
});

}  // namespace

void WebFrontend::AwaitFile(const std::filesystem::path& host_path) {
  const std::string path = host_path.string();
  PageAwaitFile(path.c_str());
}

}  // namespace vorn::host
