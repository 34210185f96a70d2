// VORN in the web page: the slide presentation of the ratings, drawn into the page's canvas.
// Each slide, once on screen, is a `slide` event for the page: its index and picture.
#include <optional>

#include "host/web_program.h"
#include "presenter/presenter.h"

using namespace vorn;

int main() {
  std::optional<size_t> drawn;  // a slide drawn and not yet reported
  presenter::PresentationOptions options;
  options.picture_shown = [&](size_t stage) { drawn = stage; };
  return host::RunPageProgram({}, [&] { presenter::RunPresentation(options); }, [&] {
    if (!drawn) return;
    host::SendPageEvent("slide", host::EventDetail()
                                     .Add("index", int(*drawn))
                                     .Add("picture", presenter::kStages[*drawn].picture));
    drawn.reset();
  });
}
