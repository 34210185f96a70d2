// VORN in the web page: the slide presentation of the ratings, drawn into the page's canvas.
#include "host/web_program.h"
#include "presenter/presenter.h"

using namespace vorn;

int main() {
  return host::RunPageProgram({}, [] { presenter::RunPresentation(); });
}
