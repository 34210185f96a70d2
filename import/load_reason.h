// Why the last load drew nothing, or why its reader refused the file, in words: each reader
// says so at the decision itself, so that a tool reporting on a load (vorn-render) tells what
// the reader saw rather than guessing from the file. The screen keeps the reader's own
// message; the reason is for the tool's user.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// The reason of the load in progress or the last one: "" when its reader drew the picture,
// or stopped before any decision.
const std::string& LoadReason();

// The rectangle the last load's reader drew its picture in, before clipping to the screen,
// once it came that far.
struct LoadPlace {
  int x = 0, y = 0;
  int width = 0, height = 0;
};
std::optional<LoadPlace> LoadedPlace();

// For the readers: a load starts with no reason and no place; a reader notes the variant it
// leaves undrawn, or the place it draws in.
void StartLoadReport();
void NoteNotDrawn(std::string_view reason);
void NotePlace(int x, int y, int width, int height);

}  // namespace vorn
