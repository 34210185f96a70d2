// The details of the page's events as the page parses them.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "host/web_event.h"

namespace vorn {
namespace {

// Builds event details through chained Add calls and compares the JSON text exactly, so field
// order and the absence of spaces count too. Strings are quoted, numbers are not, and a detail
// without fields is still an object.
TEST(EventDetailTest, FieldsInTheirOrderWithNumbersStringsAndLists) {
  const std::array<std::string_view, 3> answers = {"Yes", "No", "Yes"};
  EXPECT_EQ(host::EventDetail().Add("letter", "A").Add("yes", 3).Add("answers", answers).Json(),
            R"({"letter":"A","yes":3,"answers":["Yes","No","Yes"]})");
  EXPECT_EQ(host::EventDetail().Json(), "{}");
  EXPECT_EQ(host::EventDetail().Add("none", std::span<const std::string_view>()).Json(),
            R"({"none":[]})");
}

TEST(EventDetailTest, EscapesWhatAJsonStringCannotHold) {
  struct Case {
    std::string_view text, json;
  } cases[] = {
      {R"(C:\VORN\G.BMP)", R"({"s":"C:\\VORN\\G.BMP"})"},
      {R"(say "hi")", R"({"s":"say \"hi\""})"},
      {"tab\there\nnew", R"({"s":"tab\u0009here\u000anew"})"},
      {"'mature content'", R"({"s":"'mature content'"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::EventDetail().Add("s", c.text).Json(), c.json);
}

}  // namespace
}  // namespace vorn
