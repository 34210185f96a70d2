// The loader front end: name completion, the choice of reader, the failure procedure, the DAC.
#include "import/loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "support/bmp_fixtures.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "support/machine_fixture.h"
#include "support/temp_folder.h"
#include "video/mode_switch.h"
#include "video/pixels.h"
#include "video/svga.h"

namespace vorn {

namespace {

using bmp_test::Bitmap;
using bmp_test::BitmapParts;
using bmp_test::EndStatus;
using bmp_test::IconFile;
using bmp_test::IconImage;
using bmp_test::RedBlueBitmap;
using bmp_test::TypeKeyAtFirstWait;

constexpr int32_t kMarker = 0x123456;  // the screen before a load

// A 2x1 8-bit icon image: index 1 then index 2 of a palette green, yellow.
std::vector<uint8_t> TwoPixelIcon(uint16_t type) {
  IconImage image;
  image.width = 2;
  image.height = 1;
  image.bits = 8;
  image.palette.assign(256, {0, 0, 0});
  image.palette[1] = {0x00, 0xFF, 0x00};
  image.palette[2] = {0xFF, 0xFF, 0x00};
  image.rows = {{1, 2, 0, 0}};
  image.tail = {0, 0, 0, 0};
  return IconFile(type, {image});
}

// The name, lower-cased, contains `part`.
bool Contains(const std::string& name, const std::string& part) {
  std::string lower = name;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(part) != std::string::npos;
}

class LoaderTest : public MachineTest {
 protected:
  void SetMode(int16_t depth) {
    int16_t width = 320, height = 200, wanted = depth;
    SetModeBySize(width, height, wanted);
    ASSERT_EQ(wanted, depth);
    ClearScreen(depth == 32 ? kMarker : 0);
  }
  void Load(std::string& name, int16_t x = 0, int16_t y = 0) { LoadImage(name, x, y); }

  // The frame on show during the failure's key wait: `cells` character cells of 8x16 in the
  // top-left corner hold white ink on black, and every other pixel is `rest`.
  void ExpectMessageShown(const host::HeadlessFrontend& frontend, size_t cells, uint32_t rest) {
    ASSERT_EQ(frontend.frame().kind, pc::Frame::Kind::kGraphics);
    const std::vector<uint32_t> shown = frontend.Rgb();
    const uint16_t width = pc::FrameWidth(frontend.frame());
    int ink = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      const size_t x = i % width, y = i / width;
      if (x < 8 * cells && y < 16) {
        ASSERT_TRUE(shown[i] == 0 || shown[i] == 0xFFFFFF)
            << "at " << x << "," << y << ": " << std::hex << shown[i];
        ink += shown[i] == 0xFFFFFF;
      } else {
        ASSERT_EQ(shown[i], rest) << "at " << x << "," << y;
      }
    }
    const uint8_t* font = machine().video().font(16);
    bool font_has_glyphs = false;
    for (size_t i = 0; i < 16; ++i) font_has_glyphs |= font['U' * 16 + i] != 0;
    if (font_has_glyphs) {
      EXPECT_GT(ink, 20);
    }
  }
};

struct NameCase {
  const char* given;
  const char* completed;  // the caller's string afterwards
  const char* file;       // where the picture lies (empty: none)
  bool drawn;             // the picture's first pixel appears at (0, 0)
  int32_t first_pixel;
};
std::ostream& operator<<(std::ostream& out, const NameCase& c) {
  return out << '"' << c.given << '"';
}

class LoadImageNames : public LoaderTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(LoadImageNames, CompletesTheNameAndChoosesTheReader) {
  const NameCase& c = GetParam();
  SetMode(32);
  const std::string file = c.file;
  if (!file.empty()) {
    // The bytes follow the path the loader takes: a bitmap for names with ".bmp" in them,
    // else an icon for names with ".ico" or ".cur".
    const bool icon = !Contains(file, ".bmp") && (Contains(file, ".ico") || Contains(file, ".cur"));
    pc::AddMemoryFile(file, icon ? TwoPixelIcon(file.ends_with("2") ? 2 : 1) : RedBlueBitmap());
  }
  std::string name = c.given;
  const std::optional<int> status = EndStatus([&] { Load(name); });
  EXPECT_EQ(status, std::nullopt) << "no message, no end";
  EXPECT_EQ(name, c.completed);
  EXPECT_EQ(GetPixel(0, 0), c.drawn ? c.first_pixel : kMarker);
  EXPECT_EQ(pc::Pc().files().open_count(), 0) << "the file is closed";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoadImageNames,
    ::testing::Values(
        NameCase{"PIC", "PIC.bmp", "PIC.bmp", true, 0xFF0000},
        NameCase{"PIC   ", "PIC.bmp", "PIC.bmp", true, 0xFF0000},
        NameCase{"C:\\VORN\\VORN.BMP", "C:\\VORN\\VORN.BMP", "C:\\VORN\\VORN.BMP", true, 0xFF0000},
        // A "." in the folder: nothing appended, no known extension, nothing drawn.
        NameCase{"DIR.V2\\PIC", "DIR.V2\\PIC", "DIR.V2\\PIC", false, 0},
        // Bitmaps whose path also holds ".ico" or ".cur": the bitmap path, whose pixels start
        // at bfOffBits.
        NameCase{"C:\\GAME.ICONS\\PIC.BMP", "C:\\GAME.ICONS\\PIC.BMP",
                 "C:\\GAME.ICONS\\PIC.BMP", true, 0xFF0000},
        NameCase{"PIC.CURRENT.BMP", "PIC.CURRENT.BMP", "PIC.CURRENT.BMP", true, 0xFF0000},
        NameCase{"X.ICO", "X.ICO", "X.ICO", true, 0x00FF00},
        NameCase{"X.CUR", "X.CUR", "X.CUR", true, 0x00FF00},
        // A cursor directory under an icon name and the other way round (file names ending
        // in 2 hold type 2).
        NameCase{"Y.ICO2", "Y.ICO2", "Y.ICO2", true, 0x00FF00},
        NameCase{"Y.CUR2", "Y.CUR2", "Y.CUR2", true, 0x00FF00},
        // PCX and GIF names are left to their own entry points, even when the bytes are a BMP.
        NameCase{"X.PCX", "X.PCX", "X.PCX", false, 0},
        NameCase{"X.GIF", "X.GIF", "X.GIF", false, 0}, NameCase{"", "", "", false, 0}));

TEST_F(LoaderTest, MissingBitmapShowsUnknownTypeEndsWithFailureAndCreatesNothing) {
  const std::filesystem::path folder = FreshTempFolder("vorn_loader_missing");
  pc::SetDriveFolder('C', folder);
  host::HeadlessFrontend frontend(machine());
  TypeKeyAtFirstWait(frontend);
  SetMode(32);

  std::string name = "C:\\MISSING";
  const std::optional<int> status = EndStatus([&] { Load(name); });

  EXPECT_EQ(status, pc::kExitFailure);
  EXPECT_EQ(name, "C:\\MISSING.bmp");
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "reading never creates a file";
  // While the key was awaited the message stood in the top-left corner: its 13 cells of
  // 8x16 in white on black, the rest of the screen as it was.
  ExpectMessageShown(frontend, 13, uint32_t(kMarker));
  // The terminal learns which file was missing and where it was looked for.
  EXPECT_EQ(frontend.echoed(),
            (std::vector<std::string>{"C:\\MISSING.bmp: no such file in " + folder.string(),
                                      "Unknown type."}));
  // The key ended the wait and was taken; the display is back in text mode.
  EXPECT_EQ(frontend.script_left(), 0u);
  EXPECT_EQ(machine().keyboard().waiting(), 0u);
  EXPECT_EQ(machine().video().current_mode(), 0x03);
  EXPECT_EQ(pc::Pc().files().open_count(), 0);
}

// The failure message must be readable in the window at every depth: white on black on
// direct-colour screens, palette entry 15 (white unless a picture changed it) at 8 bits.
TEST_F(LoaderTest, TheFailureMessageIsWhiteOnBlackAtEveryDepth) {
  for (int16_t depth : {8, 15, 16, 24, 32}) {
    Boot(pc::MachineConfig{});
    host::HeadlessFrontend frontend(machine());
    TypeKeyAtFirstWait(frontend);
    SetMode(depth);
    ClearScreen(depth == 8 ? 0x20 : RgbToColour(0x40, 0x80, 0xC0));
    const uint32_t rest = ScanOut(machine().Snapshot())[0];
    const std::string text = "File error: X";
    EXPECT_EQ(EndStatus([&] { AbortImageLoad(text); }), pc::kExitFailure) << depth;
    SCOPED_TRACE("depth " + std::to_string(depth));
    ExpectMessageShown(frontend, text.size(), rest);
    if (depth == 8) {
      const std::vector<uint8_t>& indices = frontend.frame().pixels;
      EXPECT_EQ(std::count(indices.begin(), indices.end(), 15) +
                    std::count(indices.begin(), indices.end(), 0),
                std::ptrdiff_t(8 * text.size() * 16));
    }
  }
}

// A host's request to end normally while the failure message waits for its key (the window
// closed) keeps the failure's status; an end for a signal keeps the signal's.
TEST_F(LoaderTest, EndAskedForDuringTheFailureMessageKeepsItsStatus) {
  struct EndCase {
    const char* what;
    int requested, expected;
  };
  for (EndCase c : {EndCase{"window closed", pc::kExitOk, pc::kExitFailure},
                    EndCase{"SIGTERM", 143, 143}, EndCase{"SIGHUP", 129, 129}}) {
    Boot(pc::MachineConfig{});
    const std::filesystem::path folder = FreshTempFolder("vorn_loader_close");
    std::filesystem::create_directories(folder / "VORN");
    pc::SetDriveFolder('C', folder);
    host::HeadlessFrontend frontend(machine());
    frontend.Script([&] { pc::RequestQuit(c.requested); });
    SetMode(32);
    std::string name = "C:\\VORN\\G.BMP";
    EXPECT_EQ(EndStatus([&] { Load(name); }), c.expected) << c.what;
    EXPECT_EQ(frontend.echoed().back(), "Unknown type.") << c.what;
  }
  // Once the program is past its failures, a normal end is a normal end again.
  EXPECT_EQ(EndStatus([] {
              pc::RequestQuit(pc::kExitOk);
              pc::SafePoint();
            }),
            pc::kExitOk);
}

TEST_F(LoaderTest, KeyTypedBeforeTheFailureEndsTheWaitAtOnce) {
  host::HeadlessFrontend frontend(machine());
  TypeKeyAtFirstWait(frontend);
  SetMode(8);
  machine().keyboard().Deliver(pc::CharKey('x'));
  const std::optional<int> status = EndStatus([] { AbortImageLoad("Not an 8 bit image."); });
  EXPECT_EQ(status, pc::kExitFailure);
  EXPECT_EQ(frontend.waits(), 0u);
  EXPECT_EQ(frontend.echoed(), std::vector<std::string>{"Not an 8 bit image."});
  EXPECT_EQ(machine().video().current_mode(), 0x03);
}

// A name DOS cannot open: the screen's "File error", and the terminal learns why, with the
// host file it is about; nothing is created.
TEST_F(LoaderTest, FileThatCannotBeOpenedIsAnOrderlyFailure) {
  const std::filesystem::path folder = FreshTempFolder("vorn_loader_nodir");
  std::filesystem::create_directory(folder / "PIC.BMP");
  ASSERT_EQ(::mkfifo((folder / "PIPE.BMP").c_str(), 0600), 0);
  struct Case {
    std::string name, why, host;
  };
  for (const Case& c : {Case{"C:\\NO\\SUCH\\PIC.BMP", "no such file or folder", "NO/SUCH/PIC.BMP"},
                        Case{"C:\\PIC.BMP", "is a folder, not a file", "PIC.BMP"},
                        Case{"C:\\PIPE.BMP", "is a fifo, not a file", "PIPE.BMP"}}) {
    Boot(pc::MachineConfig{});
    pc::SetDriveFolder('C', folder);
    host::HeadlessFrontend frontend(machine());
    TypeKeyAtFirstWait(frontend);
    SetMode(32);
    std::string name = c.name;
    EXPECT_EQ(EndStatus([&] { Load(name); }), pc::kExitFailure) << c.name;
    EXPECT_EQ(frontend.echoed(),
              (std::vector<std::string>{c.name + ": " + c.why + " (" + (folder / c.host).string() + ")",
                                        "File error: " + c.name}));
    EXPECT_EQ(pc::Pc().files().open_count(), 0);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2) << "nothing created";
}

// A machine with no host (a program of the user's own, headless) shows its failure nowhere
// but on standard error: the message once, with the reader's reason, after the note of a
// missing file or of why a file cannot be opened; a host that shows the message gets it alone and standard error stays quiet.
TEST_F(LoaderTest, OnAHeadlessMachineTheFailureGoesToStandardErrorOnce) {
  const std::filesystem::path folder = FreshTempFolder("vorn_loader_headless");
  std::ofstream(folder / "WRONG.BMP", std::ios::binary) << "XX";
  struct Case {
    const char* name;
    bool frontend;
    std::string said;
  } cases[] = {
      {"C:\\WRONG.BMP", false,
       "Unknown type. (the file starts with \"XX\", where a bitmap starts with \"BM\")\n"},
      {"C:\\GONE.BMP", false,
       "C:\\GONE.BMP: no such file in " + folder.string() +
           "\nUnknown type. (the file is empty)\n"},
      {"C:\\NO\\SUCH\\PIC.BMP", false,
       "C:\\NO\\SUCH\\PIC.BMP: no such file or folder (" + (folder / "NO/SUCH/PIC.BMP").string() +
           ")\nFile error: C:\\NO\\SUCH\\PIC.BMP\n"},
      {"C:\\WRONG.BMP", true, ""},
  };
  for (const Case& c : cases) {
    Boot(pc::MachineConfig{});
    pc::SetDriveFolder('C', folder);
    std::optional<host::HeadlessFrontend> frontend;
    if (c.frontend) TypeKeyAtFirstWait(frontend.emplace(machine()));
    SetMode(32);
    std::string name = c.name;
    testing::internal::CaptureStderr();
    const std::optional<int> status = EndStatus([&] { Load(name); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.name << " " << c.frontend;
    EXPECT_EQ(status, pc::kExitFailure) << c.name;
    if (frontend) {
      EXPECT_EQ(frontend->echoed(), std::vector<std::string>{"Unknown type."});
    }
  }
}

TEST_F(LoaderTest, SetDacEntryLoadsOneEntry) {
  SetMode(8);
  SetDacEntry(7, 1, 32, 63);
  SetDacEntry(8, 63, 0, 5);
  const auto dac = machine().video().dac();
  EXPECT_EQ(dac[21], 1);
  EXPECT_EQ(dac[22], 32);
  EXPECT_EQ(dac[23], 63);
  EXPECT_EQ(dac[24], 63);
  EXPECT_EQ(dac[25], 0);
  EXPECT_EQ(dac[26], 5);
}

}  // namespace

}  // namespace vorn
