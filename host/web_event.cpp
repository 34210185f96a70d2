// An event's detail as JSON: see web_event.h.
#include "host/web_event.h"

#include <cstdio>

namespace vorn::host {
namespace {

// A JSON string: quotes, backslashes and control characters escaped (DOS names carry
// backslashes); other bytes as they are.
void AppendString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

void EventDetail::Name(std::string_view name) {
  if (!fields_.empty()) fields_ += ',';
  AppendString(fields_, name);
  fields_ += ':';
}

EventDetail& EventDetail::Add(std::string_view name, int value) {
  Name(name);
  fields_ += std::to_string(value);
  return *this;
}

EventDetail& EventDetail::Add(std::string_view name, std::string_view value) {
  Name(name);
  AppendString(fields_, value);
  return *this;
}

EventDetail& EventDetail::Add(std::string_view name, std::span<const std::string_view> values) {
  Name(name);
  fields_ += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) fields_ += ',';
    AppendString(fields_, values[i]);
  }
  fields_ += ']';
  return *this;
}

}  // namespace vorn::host
