// VORN in the web page: the slide presentation of the ratings, drawn into the page's canvas.
#include "platform/host/web_program.h"
#include "presenter/presenter.h"

using namespace vorn;

int main() {
  return pc::RunPageProgram({}, [] { presenter::RunPresentation(); });
}
