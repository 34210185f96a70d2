// The page's key names as the PC keyboard delivers them: characters, Enter as 13, extended
// keys as character 0 and their scan code, and nothing for the keys the page or the browser
// keep for themselves.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "host/web_keys.h"

namespace vorn {
namespace {

TEST(PageKeyTest, NamesBecomeThePcKeys) {
  struct Case {
    std::string_view name;
    bool ctrl;
    pc::Key expected;
  } cases[] = {
      {"8", false, pc::CharKey('8')},
      {"2", false, pc::CharKey('2')},
      {"Enter", false, pc::CharKey(13)},
      {"A", false, pc::CharKey('A')},           // Shift is in the name already
      {" ", false, pc::CharKey(' ')},
      {"~", false, pc::CharKey('~')},
      {"c", true, pc::CharKey(3)},              // Ctrl-C
      {"Z", true, pc::CharKey(26)},
      {"Escape", false, pc::CharKey(27)},
      {"ArrowDown", false, pc::ExtendedKey(0x50)},
      {"ArrowUp", false, pc::ExtendedKey(0x48)},
      {"F2", false, pc::ExtendedKey(0x3C)},     // no "2" in it
      {"F11", false, pc::ExtendedKey(0x85)},
      {"Delete", false, pc::ExtendedKey(0x53)},
  };
  for (const Case& c : cases) {
    const std::optional<pc::Key> key = host::PageKey(c.name, c.ctrl, false);
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(*key, c.expected) << c.name;
  }
}

TEST(PageKeyTest, KeysThePcDoesNotHaveGiveNothing) {
  for (std::string_view name : {"Shift", "Control", "CapsLock", "F12", "Dead", "é", "Unidentified"}) {
    EXPECT_FALSE(host::PageKey(name, false, false).has_value()) << name;
  }
  EXPECT_FALSE(host::PageKey("r", false, true).has_value()) << "Alt or Meta: the browser's";
  EXPECT_FALSE(host::PageKey("1", true, false).has_value()) << "Ctrl with a digit types nothing";
}

}  // namespace
}  // namespace vorn
