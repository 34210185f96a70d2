// What a program tells the page besides its frames and its end (a questionnaire's result, a
// slide on screen): an event's detail, written as a JSON object for the page to parse.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vorn::host {

class EventDetail {
 public:
  EventDetail& Add(std::string_view name, int value);
  EventDetail& Add(std::string_view name, std::string_view value);
  EventDetail& Add(std::string_view name, std::span<const std::string_view> values);

  // The fields in the order added, e.g. {"letter":"A","yes":3}.
  std::string Json() const { return "{" + fields_ + "}"; }

 private:
  void Name(std::string_view name);
  std::string fields_;
};

}  // namespace vorn::host
