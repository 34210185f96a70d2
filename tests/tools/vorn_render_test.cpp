// vorn-render as a tool people script: its exit statuses (0 drawn, 1 unreadable input or a
// reader's failure, 2 a bad command line, 3 nothing drawn), its messages, which name the
// program and the input, and the PNG it writes or leaves out. The inputs are small files
// built byte by byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/bmp_fixtures.h"
#include "support/reference_files.h"
#include "support/temp_folder.h"
#include "support/vorn_render_run.h"

namespace vorn {

namespace {

namespace fs = std::filesystem;
using bmp_test::Bitmap;
using bmp_test::BitmapParts;
using bmp_test::Bytes;
using bmp_test::RedBlueBitmap;

// A bitmap of the given depth and height whose pixels are all 0 (black in its table).
std::vector<uint8_t> ZeroBitmap(uint16_t bits, int32_t height) {
  BitmapParts parts;
  parts.width = 4;
  parts.height = height;
  parts.bits = bits;
  if (bits <= 8) parts.palette.assign(size_t(1) << bits, {0, 0, 0});
  const size_t stride = ((size_t(4) * bits + 31) / 32) * 4;
  parts.rows.assign(size_t(std::abs(height)), std::vector<uint8_t>(stride, 0));
  return Bitmap(parts);
}

// An icon directory of one entry whose image is `image` at offset 22.
std::vector<uint8_t> OneImageIcon(const std::vector<uint8_t>& image) {
  Bytes file;
  file.u16(0).u16(1).u16(1);                  // idReserved, idType (icon), idCount
  file.u8(16).u8(16).u8(0).u8(0)              // bWidth, bHeight, bColorCount, bReserved
      .u16(1).u16(32)                         // wPlanes, wBitCount
      .u32(uint32_t(image.size())).u32(22);   // dwBytesInRes, dwImageOffset
  file.raw(image);
  return file.data;
}

// A 16x16 32-bit icon image: info header (biHeight counts the mask too) and its pixels.
std::vector<uint8_t> ThirtyTwoBitIconImage() {
  Bytes image;
  bmp_test::InfoHeaderBytes(image, 40, 16, 32, 32, 0, 0);
  image.fill(16 * 16 * 4 + 16 * 4, 0x80);
  return image.data;
}

// A PNG stream's signature and a few bytes of its header, as icons made by newer tools hold.
std::vector<uint8_t> PngIconImage() {
  return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
          0,    0,   0,   16,  0,    0,    0,    16,  8, 6, 0, 0,  0};
}

// A cursor directory of three images: 32 bits, PNG, 32 bits.
std::vector<uint8_t> MixedCursor() {
  const std::vector<uint8_t> deep = ThirtyTwoBitIconImage(), png = PngIconImage();
  const uint32_t first = 6 + 3 * 16;
  const uint32_t offsets[3] = {first, first + uint32_t(deep.size()),
                               first + uint32_t(deep.size() + png.size())};
  Bytes file;
  file.u16(0).u16(2).u16(3);  // idReserved, idType (cursor), idCount
  for (uint32_t offset : offsets) file.fill(12, 0).u32(offset);  // entries: dwImageOffset only
  file.raw(deep).raw(png).raw(deep);
  return file.data;
}

// A 128-byte PCX header (8 bits a plane) with `planes` planes of 4 x 2 pixels, then rows.
std::vector<uint8_t> Pcx(uint8_t planes) {
  Bytes file;
  file.u8(10).u8(5).u8(1).u8(8)         // Manufacturer, Version, Encoding, BitsPerPixel
      .u16(0).u16(0).u16(3).u16(1)      // Xmin, Ymin, Xmax, Ymax
      .u16(72).u16(72)                  // HDpi, VDpi
      .fill(48, 0)                      // Colormap
      .u8(0).u8(planes).u16(4)          // Reserved, NPlanes, BytesPerLine
      .u16(1).fill(58, 0);              // PaletteInfo, filler to 128 bytes
  file.fill(size_t(planes) * 4 * 2, 0x11);  // one literal byte per pixel of every plane
  return file.data;
}

// A GIF of one image `width` pixels wide and 1 high on a logical screen of that size (two
// colours); its data is one pixel of index 0.
std::vector<uint8_t> Gif(uint16_t width) {
  Bytes file;
  file.raw({'G', 'I', 'F', '8', '9', 'a'})
      .u16(width).u16(1).u8(0x80).u8(0).u8(0)  // logical screen, global table of 2, bg, aspect
      .raw({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00});
  file.u8(0x2C).u16(0).u16(0).u16(width).u16(1).u8(0)  // image descriptor, no local table
      .u8(2)                                           // LZW minimum code size
      .u8(2).u8(0x44).u8(0x01).u8(0)                   // clear, 0, end; block terminator
      .u8(0x3B);                                       // trailer
  return file.data;
}

TEST_F(VornRenderTest, ADrawnPictureGivesItsPngAndStatus0) {
  Write("PIC.BMP", RedBlueBitmap());
  const ToolRun run = Render("--at 3,2 PIC.BMP out.png");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  const auto picture = reference::ReadPng(folder_ / "out.png");
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width, 640);
  ASSERT_EQ(picture->height, 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint32_t want = y == 2 && x == 3 ? 0xFFFF0000 : y == 2 && x == 4 ? 0xFF0000FF
                                                                              : 0xFF000000;
      ASSERT_EQ(picture->argb[size_t(y) * 640 + x], want) << x << "," << y;
    }
  }
}

// A picture drawn all in black on the black screen changes no pixel; it was drawn all the
// same, at every depth (the 8-bit screen draws it in index 0 after loading its table).
TEST_F(VornRenderTest, ABlackPictureCountsAsDrawn) {
  Write("BLACK.BMP", ZeroBitmap(8, 2));
  for (const char* mode : {"640x480x8", "640x480x16", "640x480x32"}) {
    const ToolRun run = Render(std::string("--mode ") + mode + " BLACK.BMP out.png");
    EXPECT_EQ(run.status, 0) << mode << ": " << run.err;
    EXPECT_EQ(run.err, "") << mode;
    EXPECT_TRUE(fs::exists(folder_ / "out.png")) << mode;
  }
}

// Status 1: the input cannot be read (said before anything is loaded), a reader's failure
// (its own message), an output that cannot be written. No PNG in any of them.
TEST_F(VornRenderTest, FailuresNameTheProgramAndTheInputWithStatus1) {
  fs::create_directory(folder_ / "FOLDER.BMP");
  Write("BAD.BMP", {'X', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::vector<uint8_t> four_bit = Pcx(1);
  four_bit[3] = 4;  // BitsPerPixel
  Write("FOUR.PCX", four_bit);
  BitmapParts rle8;
  rle8.width = 2, rle8.height = 1, rle8.bits = 8, rle8.compression = 1;
  rle8.rows = {{0, 0, 0, 0}};
  Write("RLE8.BMP", Bitmap(rle8));
  std::vector<uint8_t> wide_image = ThirtyTwoBitIconImage();
  wide_image[4] = 0x40, wide_image[5] = 0x9C, wide_image[8] = 2, wide_image[14] = 8;  // 40000 x 1, 8 bits
  Write("WIDE.ICO", OneImageIcon(wide_image));
  const std::vector<uint8_t> gif = Gif(4);
  Write("CUT.GIF", std::vector<uint8_t>(gif.begin(), gif.begin() + 13));
  Write("PIC.BMP", RedBlueBitmap());
  struct Case {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"MISSING.BMP out.png", "vorn-render: MISSING.BMP: no such file or folder\n"},
      {"'C:\\NO\\SUCH.BMP' out.png", "vorn-render: C:\\NO\\SUCH.BMP: no such file or folder\n"},
      {"FOLDER.BMP out.png", "vorn-render: FOLDER.BMP: is a folder, not a file\n"},
      // The reader's own message, then the reason it gave.
      {"BAD.BMP out.png",
       "vorn-render: BAD.BMP: Unknown type. (the file starts with \"XX\", where a bitmap starts "
       "with \"BM\")\n"},
      {"RLE8.BMP out.png",
       "vorn-render: RLE8.BMP: Unknown type. (an RLE8-compressed bitmap; the readers draw "
       "uncompressed bitmaps of 1, 4, 8 and 24 bits)\n"},
      {"WIDE.ICO out.png",
       "vorn-render: WIDE.ICO: Unknown type. (an icon of 40000 x 1 pixels; the readers draw up "
       "to 32767 x 32767)\n"},
      {"FOUR.PCX out.png",
       "vorn-render: FOUR.PCX: Not an 8 bit image. (a PCX picture of 4 bits per pixel and plane; "
       "pictures of 8 are drawn)\n"},
      {"CUT.GIF out.png",
       "vorn-render: CUT.GIF: GIF Decode Error: Unexpected end of file pos: 14 (the file is cut "
       "short: it ends inside a block, after 13 bytes)\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Render(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_EQ(run.err, c.message) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_FALSE(fs::exists(folder_ / "out.png")) << c.arguments;
  }
  const ToolRun run = Render("PIC.BMP no/such/folder/out.png");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "vorn-render: PIC.BMP: no/such/folder/out.png cannot be written: No such file or "
            "directory\n");
}

// Status 2: what is wrong on the first line of stderr, then the usage; nothing on stdout.
TEST_F(VornRenderTest, ABadCommandLineSaysWhatIsWrongWithStatus2) {
  struct Case {
    const char* arguments;
    const char* first_line;
  } cases[] = {
      {"", "vorn-render: an INPUT and an OUTPUT.png are needed, 0 given"},
      {"only_one.bmp", "vorn-render: an INPUT and an OUTPUT.png are needed, 1 given"},
      {"a.bmp b.png c.png", "vorn-render: an INPUT and an OUTPUT.png are needed, 3 given"},
      {"--frobnicate a.bmp b.png", "vorn-render: unknown option '--frobnicate'"},
      {"--mode 640x480 a.bmp b.png", "vorn-render: --mode: '640x480' is not WxHxD"},
      {"--mode 640x480x12 a.bmp b.png",
       "vorn-render: --mode: depth 12 is not one of 8, 15, 16, 24 and 32"},
      {"--at 1 a.bmp b.png", "vorn-render: --at: '1' is not X,Y"},
      {"--at", "vorn-render: --at needs a value: --at X,Y"},
      {"a.txt b.png",
       "vorn-render: a.txt: no reader takes .txt files; the readers take .bmp, .ico, .cur, .pcx "
       "and .gif"},
      {"PICTURE b.png",
       "vorn-render: PICTURE: no reader takes a name without an extension; the readers take "
       ".bmp, .ico, .cur, .pcx and .gif"},
      {"a.bmp b.jpg", "vorn-render: b.jpg: the output is a PNG file, and its name ends in .png"},
      {"a.bmp out", "vorn-render: out: the output is a PNG file, and its name ends in .png"},
  };
  // Inputs that are there: a missing one is told as such (status 1).
  Write("a.txt", {'h', 'i'});
  Write("PICTURE", {'h', 'i'});
  for (const Case& c : cases) {
    const ToolRun run = Render(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(FirstLine(run.err), c.first_line) << c.arguments;
    EXPECT_NE(run.err.find("\nusage: vorn-render "), std::string::npos) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
  }
  // A mode the adapter does not have is refused before the picture is loaded.
  Write("PIC.BMP", RedBlueBitmap());
  const ToolRun run = Render("--mode 123x45x32 PIC.BMP out.png");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(FirstLine(run.err).starts_with("vorn-render: --mode: no 123x45x32 mode; the modes are "));
  EXPECT_FALSE(fs::exists(folder_ / "out.png"));
}

// Status 3: the file loaded and its reader drew nothing. The PNG is written (a black screen)
// and stderr says so and why.
TEST_F(VornRenderTest, NothingDrawnWritesThePngSaysWhyAndGivesStatus3) {
  Write("RGB16.BMP", ZeroBitmap(16, 2));
  Write("RGB32.BMP", ZeroBitmap(32, 2));
  Write("TRUE.BMP", RedBlueBitmap());
  Write("TOPDOWN.BMP", ZeroBitmap(8, -2));
  Write("DEEP.ICO", OneImageIcon(ThirtyTwoBitIconImage()));
  Write("PNG.ICO", OneImageIcon(PngIconImage()));
  Write("MIXED.CUR", MixedCursor());
  Write("FOUR.PCX", Pcx(4));
  Write("SMALL.GIF", Gif(4));
  struct Case {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"RGB16.BMP out.png",
       "RGB16.BMP: nothing was drawn: a 16-bit bitmap; bitmaps of 1, 4, 8 and 24 bits are drawn"},
      {"RGB32.BMP out.png",
       "RGB32.BMP: nothing was drawn: a 32-bit bitmap; bitmaps of 1, 4, 8 and 24 bits are drawn"},
      {"--mode 640x480x8 TRUE.BMP out.png",
       "TRUE.BMP: nothing was drawn: a 24-bit bitmap on an 8-bit screen; 24-bit bitmaps are "
       "drawn on screens of 15, 16, 24 and 32 bits"},
      {"TOPDOWN.BMP out.png",
       "TOPDOWN.BMP: nothing was drawn: a top-down bitmap (negative height); only bottom-up "
       "ones are drawn"},
      {"DEEP.ICO out.png",
       "DEEP.ICO: nothing was drawn: an icon of one 32-bit image; icons and cursors are drawn "
       "from an 8-, 4- or 1-bit image"},
      {"MIXED.CUR out.png",
       "MIXED.CUR: nothing was drawn: a cursor of two 32-bit images and one PNG image; icons and "
       "cursors are drawn from an 8-, 4- or 1-bit image"},
      {"PNG.ICO out.png",
       "PNG.ICO: nothing was drawn: an icon of one PNG image; icons and cursors are drawn from "
       "an 8-, 4- or 1-bit image"},
      {"FOUR.PCX out.png",
       "FOUR.PCX: nothing was drawn: a PCX picture of 4 planes; pictures of one and of three "
       "planes are drawn"},
      // A GIF fills its logical screen before any image: off the screen it draws nothing.
      {"--at 0,480 SMALL.GIF out.png",
       "SMALL.GIF: nothing was drawn: the picture (4 x 1) at 0,480 lies outside the 640 x 480 "
       "screen"},
      {"--at 640,0 TRUE.BMP out.png",
       "TRUE.BMP: nothing was drawn: the picture (2 x 1) at 640,0 lies outside the 640 x 480 "
       "screen"},
      {"--at -2,5 TRUE.BMP out.png",
       "TRUE.BMP: nothing was drawn: the picture (2 x 1) at -2,5 lies outside the 640 x 480 "
       "screen"},
  };
  for (const Case& c : cases) {
    fs::remove(folder_ / "out.png");
    const ToolRun run = Render(c.arguments);
    EXPECT_EQ(run.status, 3) << c.arguments;
    EXPECT_EQ(run.err, "vorn-render: " + std::string(c.message) + "\n") << c.arguments;
    const auto picture = reference::ReadPng(folder_ / "out.png");
    ASSERT_TRUE(picture) << c.arguments;
    for (uint32_t pixel : picture->argb) ASSERT_EQ(pixel, 0xFF000000) << c.arguments;
  }
}

TEST_F(VornRenderTest, HelpAndVersionAnswerOnStdout) {
  const ToolRun help = Render("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(FirstLine(help.out),
            "usage: vorn-render [--mode WxHxD] [--at X,Y | --fit] [--timeout SECONDS] [--help] "
            "[--version] INPUT OUTPUT.png");
  for (const char* option : {"\n  --mode WxHxD ", "\n  --at X,Y ", "\n  --help ", "\n  --version "})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  // A refused command line points to --help, whose usage lines it sums up in one.
  const ToolRun refused = Render("--bogus");
  EXPECT_EQ(refused.err.substr(refused.err.find('\n') + 1),
            "usage: vorn-render [OPTION]... INPUT OUTPUT.png | [OPTION]... --out DIR INPUT...\n"
            "Try 'vorn-render --help' for more.\n");

  const ToolRun version = Render("--version a.bmp");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out, std::string("vorn-render ") + VORN_PROJECT_VERSION + "\n");
}

// ---- Many files at once (--out): one PNG per picture file under OUT, a summary on stdout,
// each file not drawn on stderr as the single-file form tells it, a report, the worst status.

class VornRenderBatchTest : public VornRenderTest {
 protected:
  // pics/: two pictures the readers draw, two they refuse, one they leave undrawn, and a file
  // no reader takes.
  void WriteMixedFolder() {
    for (const char* folder : {"pics/sub", "pics/deep/er"}) fs::create_directories(folder_ / folder);
    std::vector<uint8_t> four_bit = Pcx(1);
    four_bit[3] = 4;  // BitsPerPixel
    Write("pics/GOOD.BMP", RedBlueBitmap());
    Write("pics/sub/TINY.GIF", Gif(4));
    Write("pics/sub/BAD.BMP", {'X', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Write("pics/sub/FOUR.PCX", four_bit);
    Write("pics/deep/er/RGB16.BMP", ZeroBitmap(16, 2));
    Write("pics/notes.txt", {'h', 'i'});
  }

  // What the single-file form says on stderr for `input` (and its status).
  ToolRun Single(const std::string& input) {
    const ToolRun run = Render("'" + input + "' single.png");
    fs::remove(folder_ / "single.png");
    return run;
  }
};

TEST_F(VornRenderBatchTest, AFolderGivesItsPngsSummaryReportAndTheWorstStatus) {
  WriteMixedFolder();
  const ToolRun undrawn = Single("pics/deep/er/RGB16.BMP");
  ASSERT_EQ(undrawn.status, 3);
  const std::string prefix = "vorn-render: pics/deep/er/RGB16.BMP: nothing was drawn: ";
  ASSERT_EQ(undrawn.err.rfind(prefix, 0), 0u) << undrawn.err;
  const std::string undrawn_reason = undrawn.err.substr(prefix.size(), undrawn.err.size() -
                                                                       prefix.size() - 1);
  ASSERT_EQ(Render("pics/GOOD.BMP good.png").status, 0);

  const ToolRun run = Render("-j 3 --report report.csv --out out pics");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "5 files: 2 drawn, 1 nothing drawn, 2 refused\n");
  // In the order of the files' paths, and nothing else: stderr is no terminal, so no progress.
  EXPECT_EQ(run.err, undrawn.err +
                         "vorn-render: pics/sub/BAD.BMP: Unknown type. (the file starts with \"XX\", "
                         "where a bitmap starts with \"BM\")\n"
                         "vorn-render: pics/sub/FOUR.PCX: Not an 8 bit image. (a PCX picture of 4 "
                         "bits per pixel and plane; pictures of 8 are drawn)\n");
  EXPECT_EQ(ReadText(folder_ / "report.csv"),
            "input,status,reason,output\n"
            "pics/GOOD.BMP,drawn,,out/GOOD.BMP.png\n"
            "pics/deep/er/RGB16.BMP,nothing drawn,\"" + undrawn_reason +
                "\",out/deep/er/RGB16.BMP.png\n"
                "pics/sub/BAD.BMP,refused,\"Unknown type. (the file starts with \"\"XX\"\", where a bitmap "
            "starts with \"\"BM\"\")\",\n"
                "pics/sub/FOUR.PCX,refused,Not an 8 bit image. (a PCX picture of 4 bits per pixel and "
            "plane; pictures of 8 are drawn),\n"
                "pics/sub/TINY.GIF,drawn,,out/sub/TINY.GIF.png\n");
  EXPECT_EQ(Tree(folder_ / "out"),
            (std::vector<std::string>{"GOOD.BMP.png " + std::to_string(fs::file_size(folder_ / "good.png")),
                                      "deep/", "deep/er/", "deep/er/RGB16.BMP.png " +
                                          std::to_string(fs::file_size(folder_ / "out/deep/er/RGB16.BMP.png")),
                                      "sub/", "sub/TINY.GIF.png " +
                                          std::to_string(fs::file_size(folder_ / "out/sub/TINY.GIF.png"))}));
  // The PNGs are the single-file form's.
  const auto single = reference::ReadPng(folder_ / "good.png");
  const auto batch = reference::ReadPng(folder_ / "out/GOOD.BMP.png");
  ASSERT_TRUE(single && batch);
  EXPECT_EQ(batch->argb, single->argb);
  const auto black = reference::ReadPng(folder_ / "out/deep/er/RGB16.BMP.png");
  ASSERT_TRUE(black);
  for (uint32_t pixel : black->argb) ASSERT_EQ(pixel, 0xFF000000);
}

// The status is that of the worst file: a refused one over one that drew nothing over drawn.
TEST_F(VornRenderBatchTest, TheStatusIsThatOfTheWorstFile) {
  WriteMixedFolder();
  fs::create_directory(folder_ / "empty");
  struct Case {
    const char* inputs;
    int status;
    const char* summary;
  } cases[] = {
      {"pics/GOOD.BMP pics/sub/TINY.GIF", 0, "2 files: 2 drawn, 0 nothing drawn, 0 refused"},
      {"pics/deep pics/GOOD.BMP", 3, "2 files: 1 drawn, 1 nothing drawn, 0 refused"},
      {"pics/deep pics/sub/BAD.BMP", 1, "2 files: 0 drawn, 1 nothing drawn, 1 refused"},
      {"pics/MISSING.BMP", 1, "1 file: 0 drawn, 0 nothing drawn, 1 refused"},
      {"empty", 0, "0 files: 0 drawn, 0 nothing drawn, 0 refused"},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder_ / "out");
    const ToolRun run = Render(std::string("--out out ") + c.inputs);
    EXPECT_EQ(run.status, c.status) << c.inputs << ": " << run.err;
    EXPECT_EQ(run.out, std::string(c.summary) + "\n") << c.inputs;
  }
  // A file given by itself goes to OUT under its own name.
  EXPECT_TRUE(fs::exists(folder_ / "out")) << "OUT is made";
  const ToolRun run = Render("--out out pics/MISSING.BMP");
  EXPECT_EQ(run.err, "vorn-render: pics/MISSING.BMP: no such file or folder\n");
  Render("--out out pics/sub/TINY.GIF");
  EXPECT_TRUE(fs::exists(folder_ / "out/TINY.GIF.png"));
}

// A fifo is no picture file: it is refused as soon as it is opened (without waiting for a
// writer, which would hold a worker until its time is up), and the files after it are drawn.
TEST_F(VornRenderBatchTest, AFifoIsRefusedAndTheRestIsDrawn) {
  fs::create_directories(folder_ / "pics");
  ASSERT_EQ(mkfifo((folder_ / "pics/A_WAIT.GIF").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((folder_ / "WAIT.PCX").c_str(), 0600), 0);
  Write("pics/GOOD.BMP", RedBlueBitmap());
  Write("pics/NEXT.BMP", RedBlueBitmap());
  const ToolRun run = Render("-j 1 --timeout 1 --report report.csv --out out pics WAIT.PCX");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "4 files: 2 drawn, 0 nothing drawn, 2 refused\n");
  EXPECT_EQ(run.err,
            "vorn-render: pics/A_WAIT.GIF: is a fifo, not a file\n"
            "vorn-render: WAIT.PCX: is a fifo, not a file\n");
  EXPECT_EQ(ReadText(folder_ / "report.csv"),
            "input,status,reason,output\n"
            "pics/A_WAIT.GIF,refused,\"is a fifo, not a file\",\n"
            "pics/GOOD.BMP,drawn,,out/GOOD.BMP.png\n"
            "pics/NEXT.BMP,drawn,,out/NEXT.BMP.png\n"
            "WAIT.PCX,refused,\"is a fifo, not a file\",\n");
  EXPECT_TRUE(fs::exists(folder_ / "out/NEXT.BMP.png"));
  EXPECT_EQ(Render("WAIT.PCX single.png").err, "vorn-render: WAIT.PCX: is a fifo, not a file\n");
}

// No input name, link or file in the way makes a PNG land outside OUT: a path with "..", an
// absolute one, a link to a folder outside (not followed), a link inside OUT where a folder
// or a PNG would go (that file refused), and two inputs that would share one PNG.
TEST_F(VornRenderBatchTest, NothingIsWrittenOutsideOut) {
  for (const char* folder : {"pics/sub", "elsewhere", "out"}) fs::create_directories(folder_ / folder);
  Write("pics/GOOD.BMP", RedBlueBitmap());
  Write("pics/TRAP.BMP", RedBlueBitmap());
  Write("pics/sub/IN.BMP", RedBlueBitmap());
  Write("elsewhere/X.BMP", RedBlueBitmap());
  Write("elsewhere/Y.BMP", RedBlueBitmap());
  Write("elsewhere/TRAP.BMP.png", {'k', 'e', 'e', 'p'});
  fs::create_directory_symlink("../elsewhere", folder_ / "pics/link");
  fs::create_directory_symlink("../elsewhere", folder_ / "out/sub");
  fs::create_symlink("../elsewhere/TRAP.BMP.png", folder_ / "out/TRAP.BMP.png");
  const std::vector<std::string> before = Tree(folder_);

  const std::string absolute = (folder_ / "elsewhere/Y.BMP").string();
  const std::string climbing = "../" + folder_.filename().string() + "/elsewhere/X.BMP";
  const ToolRun run = Render("--report out/report.csv --out out pics '" + absolute + "' '" +
                             climbing + "' pics/GOOD.BMP");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "6 files: 3 drawn, 0 nothing drawn, 3 refused\n");
  EXPECT_EQ(run.err,
            "vorn-render: pics/TRAP.BMP: out/TRAP.BMP.png is in the way: it is a link\n"
            "vorn-render: pics/sub/IN.BMP: out/sub is in the way: it is not a folder\n"
            "vorn-render: pics/GOOD.BMP: its PNG out/GOOD.BMP.png would be that of "
            "pics/GOOD.BMP\n");
  for (const char* png : {"out/GOOD.BMP.png", "out/X.BMP.png", "out/Y.BMP.png"})
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder_ / png))) << png;

  // Outside OUT nothing changed but the tool's own stdout and stderr the test keeps.
  std::vector<std::string> after;
  for (const std::string& entry : Tree(folder_)) {
    if (!entry.starts_with("out/") && !entry.starts_with("std")) after.push_back(entry);
  }
  std::vector<std::string> before_outside;
  for (const std::string& entry : before) {
    if (!entry.starts_with("out/")) before_outside.push_back(entry);
  }
  EXPECT_EQ(after, before_outside);
  // Inside OUT the links in the way are as they were.
  EXPECT_EQ(fs::read_symlink(folder_ / "out/sub"), "../elsewhere");
  EXPECT_EQ(fs::read_symlink(folder_ / "out/TRAP.BMP.png"), "../elsewhere/TRAP.BMP.png");
}

// Status 2 for the batch's command line, once, before or instead of drawing anything.
TEST_F(VornRenderBatchTest, ABadBatchCommandLineSaysWhatIsWrongWithStatus2) {
  Write("PIC.BMP", RedBlueBitmap());
  struct Case {
    const char* arguments;
    const char* first_line;
  } cases[] = {
      {"--out out", "vorn-render: --out DIR needs an INPUT"},
      {"--out= PIC.BMP", "vorn-render: --out: the folder is ''"},
      {"-j 0 --out out PIC.BMP", "vorn-render: --jobs: '0' is not from 1 to 256"},
      {"-jx --out out PIC.BMP", "vorn-render: --jobs: 'x' is not from 1 to 256"},
      {"--jobs=300 --out out PIC.BMP", "vorn-render: --jobs: '300' is not from 1 to 256"},
      {"--out out PIC.BMP -j", "vorn-render: -j needs a value: -j N"},
      {"--timeout 0 --out out PIC.BMP",
       "vorn-render: --timeout: '0' is not a whole number of seconds from 1 to 86400"},
      {"--report= --out out PIC.BMP", "vorn-render: --report: the file is ''"},
      {"-j 2 PIC.BMP pic.png", "vorn-render: --jobs goes with --out DIR"},
      {"--timeout 0 PIC.BMP pic.png",
       "vorn-render: --timeout: '0' is not a whole number of seconds from 1 to 86400"},
      {"--report r.csv PIC.BMP pic.png", "vorn-render: --report goes with --out DIR"},
      {"--resume PIC.BMP pic.png", "vorn-render: --resume goes with --out DIR"},
      {"--shard 1/2 PIC.BMP pic.png", "vorn-render: --shard goes with --out DIR"},
      {"--shard 3/2 --out out PIC.BMP",
       "vorn-render: --shard: '3/2' is not K/N with K from 1 to N and N from 1 to 1000000"},
      {"--shard 0/2 --out out PIC.BMP",
       "vorn-render: --shard: '0/2' is not K/N with K from 1 to N and N from 1 to 1000000"},
      {"--shard 2 --out out PIC.BMP",
       "vorn-render: --shard: '2' is not K/N with K from 1 to N and N from 1 to 1000000"},
      {"--out out PIC.BMP notes.txt",
       "vorn-render: notes.txt: no reader takes .txt files; the readers take .bmp, .ico, .cur, "
       ".pcx and .gif"},
      {"--mode 123x45x32 --out out PIC.BMP",
       "vorn-render: --mode: no 123x45x32 mode; the modes are 320x200, 320x240, 320x400, 320x480, "
       "400x300, 512x384, 640x350, 640x400, 640x480, 720x480, 720x576, 800x600, 1024x768, "
       "1152x864, 1280x960, 1280x1024, 1600x1200, 1920x1080, 1920x1200, 1920x1440 and 2048x1536, "
       "each at depth 8, 15, 16, 24 or 32"},
  };
  Write("notes.txt", {'h', 'i'});
  for (const Case& c : cases) {
    fs::remove_all(folder_ / "out");
    const ToolRun run = Render(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(FirstLine(run.err), c.first_line) << c.arguments;
    EXPECT_EQ(run.err.find("\nusage: vorn-render "), run.err.find('\n')) << c.arguments;
    EXPECT_EQ(run.err.find("\nusage: ", run.err.find('\n') + 1), std::string::npos)
        << c.arguments << ": the usage once";
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_FALSE(fs::exists(folder_ / "out/PIC.BMP.png")) << c.arguments;
  }
}

// --help gives both forms of the command line, every option, and the exit statuses.
TEST_F(VornRenderBatchTest, HelpShowsBothFormsAndTheExitStatuses) {
  const ToolRun help = Render("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.substr(help.out.find('\n') + 1, help.out.find('\n', help.out.find('\n') + 1) -
                                                        help.out.find('\n')),
            "   or: vorn-render [--mode WxHxD] [--at X,Y | --fit] [-j N] [--timeout SECONDS] "
            "[--report FILE] [--resume] [--shard K/N] --out DIR INPUT...\n");
  for (const char* entry : {"\n  --out DIR ", "\n  -j, --jobs N ", "\n  --timeout SECONDS ",
                            "\n  --report FILE ", "\n\nExit status:\n  0  ", "\n  1  ",
                            "\n  2  ", "\n  3  "})
    EXPECT_NE(help.out.find(entry), std::string::npos) << entry;
  // -j N and --jobs=N are the same option.
  Write("PIC.BMP", RedBlueBitmap());
  for (const char* jobs : {"-j 2", "-j2", "--jobs 2", "--jobs=2"}) {
    fs::remove_all(folder_ / "out");
    const ToolRun run = Render(std::string(jobs) + " --out out PIC.BMP");
    EXPECT_EQ(run.status, 0) << jobs << ": " << run.err;
    EXPECT_TRUE(fs::exists(folder_ / "out/PIC.BMP.png")) << jobs;
  }
}

}  // namespace

}  // namespace vorn
