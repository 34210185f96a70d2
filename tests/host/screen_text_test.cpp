// The text screen as the page's screen readers get it.
#include <gtest/gtest.h>

#include <string>

#include "host/screen_text.h"
#include "text_frame.h"

namespace vorn {
namespace {

using test::Put;
using test::TextFrame;

TEST(ScreenTextTest, RowsWithoutTrailingBlanksAndWithoutTheBlankRowsBelow) {
  pc::Frame f = TextFrame(10, 5);
  Put(f, 0, 2, "TITLE");
  Put(f, 2, 0, "(X) Yes");
  // Leading blanks stay, since TITLE starts at column 2, and no line end follows the last row.
  EXPECT_EQ(host::ScreenText(f), "  TITLE\n\n(X) Yes");
}

TEST(ScreenTextTest, CharactersOutsidePrintableAsciiReadAsBlanks) {
  pc::Frame f = TextFrame(4, 1);
  // The second cell holds character 0 and the third 0xDB; both become blanks, and the differing
  // attribute on Z has no effect.
  f.cells = {uint16_t('A' | 0x07 << 8), 0x0700, uint16_t(0xDB | 0x07 << 8), uint16_t('Z' | 0x1F << 8)};
  EXPECT_EQ(host::ScreenText(f), "A  Z");
}

TEST(ScreenTextTest, BlankAndGraphicsFramesHaveNoText) {
  EXPECT_EQ(host::ScreenText(TextFrame(80, 25)), "");
  pc::Frame graphics;
  graphics.kind = pc::Frame::Kind::kGraphics;
  EXPECT_EQ(host::ScreenText(graphics), "");
}

}  // namespace
}  // namespace vorn
