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

// Every named key of the page, with the code the PC keyboard gives it (written out here, so
// that an entry of the page's table that names the wrong key shows), with and without Ctrl.
TEST(PageKeyTest, EveryNamedKeyGivesItsPcCode) {
  struct Case {
    std::string_view name;
    pc::Key expected;
  } cases[] = {
      {"F1", pc::ExtendedKey(0x3B)},       {"F2", pc::ExtendedKey(0x3C)},
      {"F3", pc::ExtendedKey(0x3D)},       {"F4", pc::ExtendedKey(0x3E)},
      {"F5", pc::ExtendedKey(0x3F)},       {"F6", pc::ExtendedKey(0x40)},
      {"F7", pc::ExtendedKey(0x41)},       {"F8", pc::ExtendedKey(0x42)},
      {"F9", pc::ExtendedKey(0x43)},       {"F10", pc::ExtendedKey(0x44)},
      {"F11", pc::ExtendedKey(0x85)},      {"Home", pc::ExtendedKey(0x47)},
      {"ArrowUp", pc::ExtendedKey(0x48)},  {"PageUp", pc::ExtendedKey(0x49)},
      {"ArrowLeft", pc::ExtendedKey(0x4B)}, {"ArrowRight", pc::ExtendedKey(0x4D)},
      {"End", pc::ExtendedKey(0x4F)},      {"ArrowDown", pc::ExtendedKey(0x50)},
      {"PageDown", pc::ExtendedKey(0x51)}, {"Insert", pc::ExtendedKey(0x52)},
      {"Delete", pc::ExtendedKey(0x53)},   {"Enter", pc::CharKey(13)},
      {"Escape", pc::CharKey(27)},         {"Backspace", pc::CharKey(8)},
  };
  for (const Case& c : cases) {
    for (const bool ctrl : {false, true}) {
      const std::optional<pc::Key> key = host::PageKey(c.name, ctrl, false);
      ASSERT_TRUE(key.has_value()) << c.name << (ctrl ? " with Ctrl" : "");
      EXPECT_EQ(key->ch, c.expected.ch) << c.name << (ctrl ? " with Ctrl" : "");
      EXPECT_EQ(key->scan, c.expected.scan) << c.name << (ctrl ? " with Ctrl" : "");
    }
    EXPECT_FALSE(host::PageKey(c.name, false, true).has_value()) << c.name << " with Alt";
  }
}

TEST(PageKeyTest, KeysThePcDoesNotHaveGiveNothing) {
  for (std::string_view name : {"Shift", "Control", "CapsLock", "F12", "Tab", "Dead", "é", "Unidentified"}) {
    EXPECT_FALSE(host::PageKey(name, false, false).has_value()) << name;
  }
  EXPECT_FALSE(host::PageKey("r", false, true).has_value()) << "Alt or Meta: the browser's";
  EXPECT_FALSE(host::PageKey("1", true, false).has_value()) << "Ctrl with a digit types nothing";
}

}  // namespace
}  // namespace vorn
