// The VGA DAC ports and the input status register.
#include "platform_fixture.h"

namespace vorn {

namespace {

// Programs the palette through the DAC ports and checks it both by reading the ports and in the
// adapter's dac() array, where entry n starts at byte 3n in red, green, blue order. Port 3C8h sets
// the entry to write, 3C7h the entry to read, and 3C9h carries the components. The last test reads
// the retrace bit under a clock it sets itself.
TEST_F(PlatformTest, DacIndexAdvancesAfterEveryThirdComponent) {
  pc::PortOut(0x3C8, 254);
  const uint8_t values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // entries 254, 255, then 0
  for (uint8_t v : values) pc::PortOut(0x3C9, v);
  auto dac = video().dac();
  EXPECT_EQ(dac[254 * 3 + 0], 1);
  EXPECT_EQ(dac[254 * 3 + 2], 3);
  EXPECT_EQ(dac[255 * 3 + 0], 4);
  EXPECT_EQ(dac[255 * 3 + 2], 6);
  EXPECT_EQ(dac[0], 7) << "255 wraps to 0";
  EXPECT_EQ(dac[2], 9);

  pc::PortOut(0x3C7, 255);
  EXPECT_EQ(pc::PortIn(0x3C9), 4);
  EXPECT_EQ(pc::PortIn(0x3C9), 5);
  EXPECT_EQ(pc::PortIn(0x3C9), 6);
  EXPECT_EQ(pc::PortIn(0x3C9), 7);
}

TEST_F(PlatformTest, DacKeepsSixBits) {
  pc::PortOut(0x3C8, 10);
  pc::PortOut(0x3C9, 0xFF);
  // 0x40 reads back as 0, which tells masking from clamping: a clamp would give 0x3F, as 0xFF does
  // under either.
  pc::PortOut(0x3C9, 0x40);
  pc::PortOut(0x3C9, 0x3F);
  pc::PortOut(0x3C7, 10);
  EXPECT_EQ(pc::PortIn(0x3C9), 0x3F);
  EXPECT_EQ(pc::PortIn(0x3C9), 0x00);
  EXPECT_EQ(pc::PortIn(0x3C9), 0x3F);
}

TEST_F(PlatformTest, NewIndexRestartsAtRed) {
  // If the component count survived the new index, 12 would land in green of 30 and 14 in red of
  // 31.
  const uint8_t grey31 = video().dac()[31 * 3];
  pc::PortOut(0x3C8, 20);
  pc::PortOut(0x3C9, 11);  // red of 20 only
  pc::PortOut(0x3C8, 30);
  pc::PortOut(0x3C9, 12);
  pc::PortOut(0x3C9, 13);
  pc::PortOut(0x3C9, 14);
  auto dac = video().dac();
  EXPECT_EQ(dac[20 * 3], 11);
  EXPECT_EQ(dac[30 * 3], 12);
  EXPECT_EQ(dac[30 * 3 + 2], 14);
  EXPECT_EQ(dac[31 * 3], grey31) << "entry 31 untouched";
}

TEST_F(PlatformTest, DefaultPaletteHasTheTextColours) {
  auto dac = video().dac();
  EXPECT_EQ(dac[15 * 3], 63);  // white
  EXPECT_EQ(dac[15 * 3 + 1], 63);
  EXPECT_EQ(dac[15 * 3 + 2], 63);
  EXPECT_EQ(dac[1 * 3 + 2], 42);  // blue
  EXPECT_EQ(dac[1 * 3], 0);
  EXPECT_EQ(dac[6 * 3 + 1], 21);  // brown
}

TEST_F(PlatformTest, RetraceBitFollowsTheFrameClock) {
  constexpr int64_t frame_ns = 1'000'000'000 / 60;
  const struct { int64_t at_ns; bool retrace; } cases[] = {
      {0, false},
      {frame_ns / 2, false},
      {frame_ns * 491 / 525, true},
      {frame_ns * 493 / 525, false},
      {frame_ns * 7 + frame_ns * 491 / 525, true},
  };
  for (auto c : cases) {
    // The time is captured by value because the clock stays installed after this iteration's c is
    // gone.
    video().set_retrace_clock([t = c.at_ns] { return std::chrono::nanoseconds(t); });
    EXPECT_EQ((pc::PortIn(0x3DA) & 0x08) != 0, c.retrace) << c.at_ns;
  }
}

}  // namespace

}  // namespace vorn
