// VORN: the slide presentation of the ratings, in a window.
#include "platform/host/sdl_program.h"
#include "presenter/presenter.h"

using namespace vorn;

int main() { return pc::RunWindowedProgram("VORN", presenter::RunPresentation); }
