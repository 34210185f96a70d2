// The video BIOS as the graphics library calls it: VBE controller and mode information,
// mode setting, the window at A000h, display start, VGA modes and font information.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "platform/bios_fonts.h"
#include "platform_fixture.h"

namespace vorn {

namespace {

using pc::Registers;

struct ModeCase {
  uint16_t number;
  uint16_t width, height;
  uint8_t bits, model;      // BitsPerPixel (0x19), MemoryModel (0x1B)
  uint8_t red, green, blue;  // mask sizes (0x1F, 0x21, 0x23)
  uint16_t pitch;           // BytesPerScanLine (0x10)
  uint8_t last_page;        // NumberOfImagePages (0x1D) with 16 MB
};

class ModeInfoTest : public PlatformTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeInfoTest, DescribesTheModeAtTheStandardOffsets) {
  const ModeCase& c = GetParam();
  std::array<uint8_t, 256> b;
  ASSERT_EQ(ModeInfo(c.number, b), 0x004F);
  EXPECT_EQ(Get16(b, 0x04), 64) << "WinGranularity";
  EXPECT_EQ(Get16(b, 0x08), 0xA000) << "WinASegment";
  EXPECT_EQ(Get16(b, 0x10), c.pitch) << "BytesPerScanLine";
  EXPECT_EQ(Get16(b, 0x12), c.width) << "XResolution";
  EXPECT_EQ(Get16(b, 0x14), c.height) << "YResolution";
  EXPECT_EQ(b[0x19], c.bits) << "BitsPerPixel";
  EXPECT_EQ(b[0x1B], c.model) << "MemoryModel";
  EXPECT_EQ(b[0x1D], c.last_page) << "NumberOfImagePages";
  EXPECT_EQ(b[0x1F], c.red) << "RedMaskSize";
  EXPECT_EQ(b[0x21], c.green) << "GreenMaskSize";
  EXPECT_EQ(b[0x23], c.blue) << "BlueMaskSize";
}

// 16 MB = 16777216 bytes; pages = floor(16777216 / (pitch x height)) - 1, at most 255.
INSTANTIATE_TEST_SUITE_P(
    StandardAndOwnNumbers, ModeInfoTest,
    ::testing::Values(
        ModeCase{0x100, 640, 400, 8, 4, 0, 0, 0, 640, 64},        // 16777216/256000 = 65
        ModeCase{0x101, 640, 480, 8, 4, 0, 0, 0, 640, 53},        // /307200 = 54
        ModeCase{0x102, 800, 600, 4, 3, 0, 0, 0, 100, 68},        // planar: (16M/4)/60000 = 69
        ModeCase{0x105, 1024, 768, 8, 4, 0, 0, 0, 1024, 20},      // /786432 = 21
        ModeCase{0x10D, 320, 200, 15, 6, 5, 5, 5, 640, 130},      // /128000 = 131
        ModeCase{0x111, 640, 480, 16, 6, 5, 6, 5, 1280, 26},      // /614400 = 27
        ModeCase{0x112, 640, 480, 24, 6, 8, 8, 8, 1920, 17},      // /921600 = 18
        ModeCase{0x11B, 1280, 1024, 24, 6, 8, 8, 8, 3840, 3},     // /3932160 = 4
        ModeCase{0x120, 1024, 768, 32, 6, 8, 8, 8, 4096, 4},      // first own number
        ModeCase{0x125, 1152, 864, 32, 6, 8, 8, 8, 4608, 3}));    // /3981312 = 4

TEST_F(PlatformTest, EverySetterResolutionHasAModeInEveryDepth) {
  const std::pair<int, int> sizes[] = {
      {1024, 768}, {1152, 864}, {1280, 1024}, {1280, 960}, {1600, 1200}, {1920, 1080},
      {1920, 1200}, {1920, 1440}, {2048, 1536}, {320, 200}, {320, 240}, {320, 400},
      {320, 480}, {400, 300}, {512, 384}, {640, 350}, {640, 400}, {640, 480},
      {720, 480}, {720, 576}, {800, 600}};
  const struct { int bits, red, green, blue; } depths[] = {
      {8, 0, 0, 0}, {15, 5, 5, 5}, {16, 5, 6, 5}, {24, 8, 8, 8}, {32, 8, 8, 8}};
  std::set<uint16_t> numbers;
  for (auto [w, h] : sizes) {
    for (auto d : depths) {
      bool found = false;
      std::array<uint8_t, 256> b;
      for (int mode = 0x100; mode <= 0x400 && !found; ++mode) {
        if (ModeInfo(uint16_t(mode), b) != 0x004F) continue;
        const bool fits = Get16(b, 0x12) == w && Get16(b, 0x14) == h && b[0x19] == d.bits &&
                          (d.bits == 8 ? b[0x1B] >= 4
                                       : b[0x1F] == d.red && b[0x21] == d.green &&
                                             b[0x23] == d.blue);
        if (fits) {
          found = true;
          numbers.insert(uint16_t(mode));
          EXPECT_EQ(Get16(b, 0x10), w * ((d.bits + 7) / 8)) << w << "x" << h << "x" << d.bits;
        }
      }
      EXPECT_TRUE(found) << w << "x" << h << "x" << d.bits;
    }
  }
  EXPECT_EQ(numbers.size(), 21u * 5u);
}

TEST_F(PlatformTest, UnknownModeLeavesTheBufferAlone) {
  std::array<uint8_t, 256> b;
  for (uint16_t mode : {0x0FF, 0x108, 0x11C, 0x400}) {
    EXPECT_EQ(ModeInfo(mode, b, 0xA5), 0x014F) << std::hex << mode;
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](uint8_t v) { return v == 0xA5; }));
  }
}

TEST_F(PlatformTest, ControllerInformationHasSignatureAndMemory) {
  std::array<uint8_t, 256> b;
  b.fill(0);
  std::memcpy(b.data(), "ASEV", 4);
  Registers r;
  r.ax = 0x4F00;
  r.es_di = b.data();
  pc::Int10(r);
  EXPECT_EQ(r.ax, 0x004F);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data()), 4), "VESA");
  EXPECT_EQ(Get16(b, 0x12), 256) << "TotalMemory in 64 KB units";

  Boot(Adapter().Memory(4u << 20));
  r.es_di = b.data();
  r.ax = 0x4F00;
  pc::Int10(r);
  EXPECT_EQ(Get16(b, 0x12), 64);
}

TEST_F(PlatformTest, AdapterWithoutVbeAnswersNoVbeCall) {
  Boot(Adapter().NoVbe());
  std::array<uint8_t, 256> b;
  b.fill(0);
  std::memcpy(b.data(), "ASEV", 4);
  Registers r;
  r.ax = 0x4F00;
  r.es_di = b.data();
  pc::Int10(r);
  EXPECT_EQ(r.ax, 0x4F00) << "status untouched";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data()), 4), "ASEV");
  EXPECT_TRUE(std::all_of(b.begin() + 4, b.end(), [](uint8_t v) { return v == 0; }));
  EXPECT_EQ(ModeInfo(0x101, b, 0x5A), 0x4F01);
  EXPECT_EQ(b[0x12], 0x5A);
}

TEST_F(PlatformTest, OtherGranularityAndOtherModeTable) {
  Boot(Adapter().Granularity(4).Modes({{0x150, 640, 480, 16, 6, 5, 5, 5, 0}}));
  std::array<uint8_t, 256> b;
  ASSERT_EQ(ModeInfo(0x150, b), 0x004F);
  EXPECT_EQ(Get16(b, 0x04), 4);
  EXPECT_EQ(b[0x19], 16);
  EXPECT_EQ(b[0x21], 5) << "a 15-bit layout reported as 16 bits stays as given";
  EXPECT_EQ(ModeInfo(0x111, b), 0x014F) << "the standard table is replaced";
}

TEST_F(PlatformTest, ModesThatDoNotFitInMemoryAreNotOffered) {
  Boot(Adapter().Memory(1u << 20));
  std::array<uint8_t, 256> b;
  EXPECT_EQ(ModeInfo(0x101, b), 0x004F);  // 307200 bytes
  EXPECT_EQ(b[0x1D], 2);                  // 1048576 / 307200 = 3 pages
  EXPECT_EQ(ModeInfo(0x112, b), 0x004F);  // 921600 bytes: one page
  EXPECT_EQ(b[0x1D], 0);
  EXPECT_EQ(ModeInfo(0x115, b), 0x014F);  // 800x600x24: 1440000 bytes
  uint16_t found = 0;
  for (const pc::ModeSpec& m : video().modes()) {
    if (m.width == 1024 && m.height == 768 && m.bits_per_pixel == 32) found = m.number;
  }
  EXPECT_EQ(found, 0) << "3 MB of 1024x768x32 do not fit in 1 MB";
}

TEST_F(PlatformTest, SetModeAndCurrentMode) {
  Registers r;
  r.ax = 0x4F03;
  pc::Int10(r);
  EXPECT_EQ(r.bx, 0x03) << "the machine starts in 80x25 text";

  SetVbeMode(0x12);
  r.ax = 0x4F03;
  pc::Int10(r);
  EXPECT_EQ(r.bx, 0x12);
  EXPECT_EQ(video().current_spec(), nullptr);

  SetVbeMode(0x111);
  r.ax = 0x4F03;
  pc::Int10(r);
  EXPECT_EQ(r.bx, 0x111);
  ASSERT_NE(video().current_spec(), nullptr);
  EXPECT_EQ(video().current_spec()->width, 640);

  r = {};
  r.ax = 0x4F02;
  r.bx = 0x11C;  // not in the table
  pc::Int10(r);
  EXPECT_EQ(r.ax, 0x014F);
  EXPECT_EQ(video().current_mode(), 0x111);
}

TEST_F(PlatformTest, VgaModeSetThroughAhZero) {
  const struct { uint8_t al; uint16_t mode; int columns; } cases[] = {
      {0x13, 0x13, 0}, {0x12, 0x12, 0}, {0x04, 0x04, 0}, {0x01, 0x01, 40}, {0x03, 0x03, 80}};
  for (auto c : cases) {
    Registers r;
    r.ax = c.al;
    pc::Int10(r);
    EXPECT_EQ(video().current_mode(), c.mode);
    if (c.columns) {
      EXPECT_EQ(video().text().columns(), c.columns);
    }
  }
  Registers r;
  r.ax = 0x13;
  pc::Int10(r);
  ASSERT_NE(video().current_spec(), nullptr);
  EXPECT_EQ(video().current_spec()->width, 320);
  EXPECT_EQ(video().current_spec()->bits_per_pixel, 8);
}

TEST_F(PlatformTest, WindowIsAViewOfVideoMemoryAtPositionTimesGranularity) {
  const struct { uint16_t granularity_kb, position; uint32_t address; } cases[] = {
      {64, 0, 0}, {64, 3, 3 * 65536}, {4, 16, 16 * 4096}, {4, 17, 17 * 4096}, {1, 5, 5 * 1024}};
  for (auto c : cases) {
    Boot(Adapter().Granularity(c.granularity_kb).Guarded(false));
    SetVbeMode(0x101);
    SetWindow(0, c.position);
    SetWindow(1, c.position);
    uint8_t* window = pc::VideoWindow();
    window[0] = 0x11;
    window[0xFFFF] = 0x22;
    EXPECT_EQ(video().memory()[c.address], 0x11) << c.granularity_kb << " " << c.position;
    EXPECT_EQ(video().memory()[c.address + 0xFFFF], 0x22);
    // The window shows what is in memory, without a copy.
    video().memory()[c.address + 7] = 0x33;
    EXPECT_EQ(window[7], 0x33);
    EXPECT_EQ(video().window_position(0), c.position);
    EXPECT_EQ(video().window_calls(), 2u);
  }
}

TEST_F(PlatformTest, WindowAtTheEndOfMemoryStaysInBounds) {
  Boot(Adapter().Memory(1u << 20).Granularity(4).Guarded(false));
  SetWindow(0, 255);  // 1020 KB: the last 4 KB of memory, then the padding
  uint8_t* window = pc::VideoWindow();
  window[4095] = 0x44;
  EXPECT_EQ(video().memory()[(1u << 20) - 1], 0x44);
  window[0xFFFF] = 0x55;  // lands in the padding, not outside the allocation
  SetWindow(0, 256);       // wholly beyond memory
  pc::VideoWindow()[0] = 0x66;
  EXPECT_EQ(video().memory()[0], 0);
}

// The window is always the current machine's and follows every change of what it shows: a
// window positioning, a change of the current machine and back, and the guarded window handed
// back by memory() and filled again.
TEST_F(PlatformTest, TheWindowFollowsTheCurrentMachineAndItsPositions) {
  for (bool guarded : {false, true}) {
    SCOPED_TRACE(guarded ? "guarded" : "a view");
    Boot(Adapter().Guarded(guarded));
    SetVbeMode(0x112);
    pc::Machine other(pc::MachineConfig{Adapter().Guarded(guarded)});
    pc::VideoWindow()[3] = 0x11;
    {
      const pc::MachineInstall install(other);
      pc::VideoWindow()[3] = 0x22;
      pc::Registers r;
      r.ax = 0x4F05;
      r.dx = 2;  // window A at block 2
      pc::Int10(r);
      pc::VideoWindow()[4] = 0x33;
      EXPECT_EQ(other.video().memory()[3], 0x22);
      EXPECT_EQ(other.video().memory()[2 * 65536 + 4], 0x33);
    }
    pc::VideoWindow()[5] = 0x44;
    EXPECT_EQ(video().memory()[3], 0x11);
    EXPECT_EQ(video().memory()[5], 0x44);
    // memory() takes the window's bytes back; what is written there is what the window shows.
    video().memory()[6] = 0x55;
    EXPECT_EQ(pc::VideoWindow()[6], 0x55);
    pc::VideoWindow()[7] = 0x66;
    EXPECT_EQ(video().memory()[7], 0x66);
  }
}

// The guarded window shows what video memory holds at the window's place and gives back
// what is stored through it, at every granularity and near the end of memory too; the bytes
// just outside it are never touched.
TEST_F(PlatformTest, AGuardedWindowIs64KbOfVideoMemoryAndNoMore) {
  const struct { uint16_t granularity_kb, position; uint32_t address; } cases[] = {
      {64, 0, 0}, {64, 3, 3 * 65536}, {4, 17, 17 * 4096}, {4, 250, 250 * 4096}};
  auto pattern = [](uint32_t address) { return uint8_t(address * 7 + address / 251); };
  for (auto c : cases) {
    SCOPED_TRACE(std::to_string(c.granularity_kb) + " KB, position " + std::to_string(c.position));
    Boot(Adapter().Memory(1u << 20).Granularity(c.granularity_kb).Guarded());
    SetVbeMode(0x101);
    for (uint32_t a = 0; a < (1u << 20); ++a) video().memory()[a] = pattern(a);
    SetWindow(0, c.position);
    SetWindow(1, c.position);
    uint8_t* window = pc::VideoWindow();
    const uint32_t shown = std::min<uint32_t>(0x10000, (1u << 20) - c.address);
    for (uint32_t i = 0; i < shown; ++i) ASSERT_EQ(window[i], pattern(c.address + i)) << i;
    window[0] = 0x11;
    window[shown - 1] = 0x22;
    EXPECT_EQ(video().memory()[c.address], 0x11);
    EXPECT_EQ(video().memory()[c.address + shown - 1], 0x22);
    if (c.address > 0) {
      EXPECT_EQ(video().memory()[c.address - 1], pattern(c.address - 1));
    }
    if (c.address + shown < (1u << 20)) {
      EXPECT_EQ(video().memory()[c.address + shown], pattern(c.address + shown));
    }
    // What is written into video memory directly is what the window shows next.
    video().memory()[c.address + 7] = 0x33;
    EXPECT_EQ(pc::VideoWindow()[7], 0x33);
    // Stores survive a move away and back.
    pc::VideoWindow()[9] = 0x44;
    SetWindow(0, uint16_t(c.position + 1));
    SetWindow(0, c.position);
    EXPECT_EQ(pc::VideoWindow()[9], 0x44);
    EXPECT_EQ(video().memory()[c.address + 9], 0x44);
  }
}

// One byte before or after the guarded window is out of reach: a store there faults where it
// is made, instead of landing in the neighbouring block as it would through a view.
TEST_F(PlatformTest, AStoreOutsideTheGuardedWindowFaults) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Boot(Adapter().Guarded());
  SetVbeMode(0x112);
  SetWindow(0, 1);
  volatile uint8_t* window = pc::VideoWindow();
  window[0xFFFF] = 1;
  EXPECT_DEATH(window[0x10000] = 2, "");
  EXPECT_DEATH(window[-1] = 3, "");
}

// 4F05h: BH = 1 gets a position; a window other than A and B is refused and moves nothing;
// an adapter without VBE answers nothing and keeps its window.
TEST_F(PlatformTest, WindowGetCountAndRefusals) {
  SetWindow(0, 9);
  Registers r;
  r.ax = 0x4F05;
  r.bx = 0x0100;  // BH = 1: get, window A
  pc::Int10(r);
  EXPECT_EQ(r.dx, 9);
  EXPECT_EQ(video().window_calls(), 2u);
  uint8_t* const at_nine = pc::VideoWindow();

  r = {};
  r.ax = 0x4F05;
  r.bx = 2;  // BH = 0: set, window "C"
  r.dx = 3;
  pc::Int10(r);
  EXPECT_EQ(r.ax, 0x014F);
  EXPECT_EQ(video().window_calls(), 2u);
  EXPECT_EQ(pc::VideoWindow(), at_nine);

  Boot(Adapter().NoVbe());
  uint8_t* const at_zero = pc::VideoWindow();
  r = {};
  r.ax = 0x4F05;
  r.dx = 3;  // set window A
  pc::Int10(r);
  EXPECT_EQ(r.ax, 0x4F05) << "status untouched";
  EXPECT_EQ(video().window_calls(), 0u);
  EXPECT_EQ(pc::VideoWindow(), at_zero);
}

TEST_F(PlatformTest, DisplayStart) {
  SetVbeMode(0x101);
  Registers r;
  r.ax = 0x4F07;
  r.bx = 0;
  r.cx = 0;
  r.dx = 480;
  pc::Int10(r);
  EXPECT_EQ(r.ax, 0x004F);
  EXPECT_EQ(video().display_start_y(), 480);
  SetVbeMode(0x101);
  EXPECT_EQ(video().display_start_y(), 0) << "a mode set shows the start of memory";
}

TEST_F(PlatformTest, ModeSetClearsMemoryUnlessAskedToKeepIt) {
  SetVbeMode(0x101);
  video().memory()[1000] = 9;
  SetVbeMode(0x8101);
  EXPECT_EQ(video().memory()[1000], 9);
  EXPECT_EQ(video().current_mode(), 0x101);
  SetVbeMode(0x101);
  EXPECT_EQ(video().memory()[1000], 0);
  // What was written through the window, wherever it stood, is cleared too.
  SetWindow(0, 200);
  pc::VideoWindow()[5] = 7;
  SetWindow(0, 3);
  pc::VideoWindow()[0xFFFF] = 8;
  SetVbeMode(0x112);
  SetWindow(0, 200);
  EXPECT_EQ(pc::VideoWindow()[5], 0);
  SetWindow(0, 3);
  EXPECT_EQ(pc::VideoWindow()[0xFFFF], 0);
  // A window that stays where it was across a mode set is written through again without a
  // positioning call; the next mode set clears that too.
  SetVbeMode(0x101);
  pc::VideoWindow()[0x1234] = 6;
  SetVbeMode(0x112);
  EXPECT_EQ(pc::VideoWindow()[0x1234], 0);
  EXPECT_EQ(video().memory()[3 * 65536 + 0x1234], 0);
}

TEST_F(PlatformTest, FontInformationPointsAtTheTables) {
  const struct { uint8_t bh; int height; } cases[] = {{0x02, 14}, {0x03, 8}, {0x06, 16}};
  for (auto c : cases) {
    Registers r;
    r.ax = 0x1130;
    r.bx = uint16_t(c.bh << 8);
    pc::Int10(r);
    EXPECT_EQ(r.es_bp, pc::BiosFont(c.height));
    EXPECT_EQ(r.cx, c.height);
  }
}

}  // namespace

}  // namespace vorn
