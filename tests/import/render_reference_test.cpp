// vorn-render against reference decodes: BMPs made at run time by ImageMagick and netpbm at
// odd sizes and every drawn depth, and the public test files with an agreed decode beside
// them (*.ref.png). Pictures are compared pixel for pixel after the window's widening.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace vorn {

namespace {

namespace fs = std::filesystem;

// Row-major pixels, so xrgb must hold width * height entries. A default Picture is 0 by 0, which
// ExpectPicture takes as a page that is black everywhere.
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> xrgb;  // 0x00RRGGBB
  // Does no bounds check, so callers keep x and y inside the picture. The cast makes the product a
  // size_t rather than a 32-bit one.
  uint32_t at(uint32_t x, uint32_t y) const { return xrgb[size_t(y) * width + x]; }
};

// Any PNG as 8-bit RGB (palette expanded, grey widened, alpha dropped).
std::optional<Picture> ReadPng(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives an empty result. This is also how Render shows that the
  // tool left no PNG.
  if (file == nullptr) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Declared ahead of setjmp, so that a jump back from libpng does not leave the scope of an
  // object that has a destructor.
  Picture picture;
  std::vector<uint8_t> row;
  // setjmp returns 0 on the first pass. With no error handler given above, libpng's default one
  // jumps back here with a non-zero value, and the reader and the file are released before the
  // empty result is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return std::nullopt;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // Together these four requests bring each row to three bytes per pixel, which the 3 * x indexing
  // below relies on. Expanding may turn a transparency chunk into an alpha channel, and stripping
  // alpha takes it out again.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  // Has to follow the transformations and come before png_get_rowbytes, which otherwise reports
  // the row size of the stored format and not of the RGB rows.
  png_read_update_info(png, info);
  picture.width = png_get_image_width(png, info);
  picture.height = png_get_image_height(png, info);
  row.resize(png_get_rowbytes(png, info));
  for (uint32_t y = 0; y < picture.height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (uint32_t x = 0; x < picture.width; ++x)
      picture.xrgb.push_back(uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 |
                             row[3 * x + 2]);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return picture;
}

// Single quotes keep spaces and characters such as $ or * in a path literal when Shell passes the
// line to sh.
std::string Quoted(const fs::path& path) {
  std::string quoted = "'";
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

// Runs a command, its input /dev/null (never the terminal the tests run in); its status.
int Shell(const std::string& command) {
  // The parentheses make the input redirection cover the whole command, whatever redirections it
  // already carries.
  const int status = std::system(("(" + command + ") </dev/null").c_str());
  // A normal exit gives 0 to 255, so -1 cannot be mistaken for a status that the command returned
  // itself.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Asks the shell to look the name up on its path without running the tool. The status is 0 only
// when it is found.
bool HaveTool(const char* name) {
  return Shell(std::string("command -v ") + name + " >/dev/null 2>&1") == 0;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path RenderTool() { return fs::path(VORN_BUILD_DIR) / "vorn-render"; }

// The outcome of one run of the tool. The picture is empty when no readable PNG was there
// afterwards, so tests check it before dereferencing.
struct Rendered {
  int status = -1;
  std::string errors;
  std::optional<Picture> picture;
};

// The options go in unquoted, so the shell splits them: "--at -3,5" becomes two arguments and ""
// adds none. An input pal8.bmp is written to pal8.bmp.out.png in the folder.
Rendered Render(const fs::path& input, const std::string& options, const fs::path& folder) {
  const fs::path output = folder / (input.filename().string() + ".out.png");
  const fs::path errors = folder / "stderr.txt";
  // A test may render the same input twice into one folder. Without this, the PNG of an earlier
  // run could pass for the result of a run that wrote none. Removing an absent file is no error.
  fs::remove(output);
  Rendered rendered;
  rendered.status = Shell(Quoted(RenderTool()) + " " + options + " " + Quoted(input) + " " +
                          Quoted(output) + " 2>" + Quoted(errors));
  rendered.errors = ReadText(errors);
  rendered.picture = ReadPng(output);
  return rendered;
}

// What the window shows of an 8-bit component after it went through a 6-bit DAC entry, or a
// 5- or 6-bit channel.
uint32_t Through6(uint32_t v) { return ((v >> 2) << 2) | ((v >> 2) >> 4); }
// Keeps the top five bits and fills the low three with the highest of those, so 0 stays 0 and 255
// stays 255. For 200: 200 >> 3 is 25, 25 << 3 is 200, 25 >> 2 is 6, giving 206. Through6 turns the
// same 200 into 203.
uint32_t Through5(uint32_t v) { return ((v >> 3) << 3) | ((v >> 3) >> 2); }
// Applies one function per channel. With Through5, Through6, Through5 the colour 0x00C8C8C8
// becomes 0x00CECBCE.
uint32_t Widened(uint32_t xrgb, const std::function<uint32_t(uint32_t)>& r,
                 const std::function<uint32_t(uint32_t)>& g,
                 const std::function<uint32_t(uint32_t)>& b) {
  return r(xrgb >> 16 & 0xFF) << 16 | g(xrgb >> 8 & 0xFF) << 8 | b(xrgb & 0xFF);
}

// The rendered page shows `expected` with its top-left corner at (x, y) and black elsewhere.
void ExpectPicture(const Picture& page, const Picture& expected, int x, int y,
                   const std::string& what) {
  // Counts every differing pixel, though only the first five are reported one by one, so a wholly
  // wrong page does not flood the log.
  int wrong = 0;
  for (uint32_t py = 0; py < page.height; ++py) {
    for (uint32_t px = 0; px < page.width; ++px) {
      // Signed arithmetic lets the picture start off the page: with x = -3, page column 0 shows
      // picture column 3. The loops run over the page, so picture parts beyond its edges are not
      // compared.
      const int ix = int(px) - x, iy = int(py) - y;
      const bool inside =
          ix >= 0 && iy >= 0 && ix < int(expected.width) && iy < int(expected.height);
      const uint32_t want = inside ? expected.at(uint32_t(ix), uint32_t(iy)) : 0;
      // The counter goes up only when the pixels differ, because && stops before ++wrong
      // otherwise.
      if (page.at(px, py) != want && ++wrong <= 5) {
        ADD_FAILURE() << what << ": at " << px << "," << py << " shown " << std::hex
                      << page.at(px, py) << ", expected " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << what;
}

// Gives each test its own working folder for source pictures, bitmaps, rendered PNGs and the
// captured stderr.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so a missing tool shows as this
    // message and not as a string of odd render failures.
    ASSERT_TRUE(fs::exists(RenderTool())) << "build vorn-render first";
    folder_ = FreshTempFolder("vorn_render");
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// ---- BMPs written by other tools ----------------------------------------------------------

// A source picture of `colours` distinct colours (0: every pixel its own gradient colour) whose
// channels all differ, so that a swapped channel or a shifted column shows.
Picture Source(uint32_t width, uint32_t height, uint32_t colours) {
  Picture p;
  p.width = width, p.height = height;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      if (colours == 0) {
        // Red depends on x alone, green on y alone and blue on both. Pixel (1, 2) gets 26, 77 and
        // 25, that is 0x001A4D19.
        p.xrgb.push_back((x * 19 + 7) % 256 << 16 | (y * 37 + 3) % 256 << 8 |
                         (x * y * 7 + 11) % 256);
      } else {
        // The index repeats along rows and columns with different steps. As 73 is odd, indices
        // below 256 all give different reds, so no two of them share a colour. With two colours
        // these are (40, 9, 200) and (113, 160, 229).
        const uint32_t i = (x * 3 + y * 5) % colours;
        p.xrgb.push_back((i * 73 + 40) % 256 << 16 | (i * 151 + 9) % 256 << 8 |
                         (i * 29 + 200) % 256);
      }
    }
  }
  return p;
}

// Binary P6 has a text header, then red, green and blue bytes with no row padding. The stream is
// closed on return, so the file is complete before a converter reads it.
void WritePpm(const fs::path& path, const Picture& p) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << p.width << " " << p.height << "\n255\n";
  for (uint32_t v : p.xrgb) out.put(char(v >> 16)).put(char(v >> 8)).put(char(v));
}

// The info header starts after the 14-byte file header and holds the bit count 14 bytes in, low
// byte first: 18 00 in hex is 24. The buffer starts zeroed, so a short file yields 0. The uint8_t
// casts prevent sign extension.
uint16_t BitCount(const fs::path& bmp) {
  std::ifstream in(bmp, std::ios::binary);
  std::vector<char> head(30);
  in.read(head.data(), 30);
  return uint16_t(uint8_t(head[28]) | uint8_t(head[29]) << 8);
}
// Reads only the low two bytes of the four-byte size field, which is enough for the sizes 40 and
// 124 in the table.
uint32_t InfoSize(const fs::path& bmp) {
  std::ifstream in(bmp, std::ios::binary);
  std::vector<char> head(18);
  in.read(head.data(), 18);
  return uint32_t(uint8_t(head[14])) | uint32_t(uint8_t(head[15])) << 8;
}

// One conversion and the format it must produce. For palette cases the number of colours has to
// fit the depth; 0 asks Source for the gradient.
struct MadeCase {
  const char* name;
  const char* command;  // {in} and {out} stand for the PPM and the BMP
  // Odd widths bring in row padding, since BMP rows are filled up to a multiple of four bytes: 13
  // pixels of 24 bits take 39 bytes and are stored as 40.
  uint32_t width, height, colours;
  uint16_t bits;       // what the tool writes
  uint32_t info_size;  // and its info header size
};
// GoogleTest prints the parameter of a failing case through this operator, so the log shows the
// name and not raw bytes.
std::ostream& operator<<(std::ostream& out, const MadeCase& c) { return out << c.name; }

class MadeByOtherTools : public RenderTest, public ::testing::WithParamInterface<MadeCase> {};

TEST_P(MadeByOtherTools, RendersExactlyInThirtyTwoBits) {
  const MadeCase& c = GetParam();
  // The first word of the command is the program, so each command in the table must begin with the
  // tool's name followed by a space.
  const std::string tool = std::string(c.command).substr(0, std::string(c.command).find(' '));
  if (!HaveTool(tool.c_str())) GTEST_SKIP() << tool << " is not installed";
  const Picture source = Source(c.width, c.height, c.colours);
  const fs::path ppm = folder_ / "source.ppm", bmp = folder_ / (std::string(c.name) + ".bmp");
  WritePpm(ppm, source);
  std::string command = c.command;
  // Only the first occurrence is replaced, and each command must contain both placeholders: if one
  // were absent, find would return npos and replace would throw.
  command.replace(command.find("{in}"), 4, Quoted(ppm));
  command.replace(command.find("{out}"), 5, Quoted(bmp));
  ASSERT_EQ(Shell(command + " 2>/dev/null"), 0) << command;
  // Checked before rendering, because a converter that picked another depth or header would leave
  // the format named by the case untested.
  ASSERT_EQ(BitCount(bmp), c.bits) << "the tool chose another depth";
  ASSERT_EQ(InfoSize(bmp), c.info_size);

  const Rendered rendered = Render(bmp, "", folder_);
  ASSERT_EQ(rendered.status, 0) << rendered.errors;
  ASSERT_TRUE(rendered.picture);
  // With no --mode option the page is expected to be 640 by 480.
  EXPECT_EQ(rendered.picture->width, 640u);
  EXPECT_EQ(rendered.picture->height, 480u);
  ExpectPicture(*rendered.picture, source, 0, 0, c.name);

  // The same file placed partly off the screen.
  const Rendered moved = Render(bmp, "--at -3,5", folder_);
  ASSERT_EQ(moved.status, 0) << moved.errors;
  ASSERT_TRUE(moved.picture);
  // Source pixel (3, 0) must appear at page (0, 5). The first three source columns fall off the
  // left edge, and page rows 0 to 4 stay black.
  ExpectPicture(*moved.picture, source, -3, 5, std::string(c.name) + " at -3,5");
}

// ImageMagick is left to choose the palette depth from the number of colours, so 100, 11 and 2
// colours lead to 8, 4 and 1 bits, while ppmtobmp is told the depth with -bpp.
INSTANTIATE_TEST_SUITE_P(
    Table, MadeByOtherTools,
    ::testing::Values(MadeCase{"im_rgb24", "convert {in} -compress none -type truecolor BMP3:{out}",
                               13, 7, 0, 24, 40},
                      MadeCase{"im_rgb24_v5",
                               "convert {in} -compress none -type truecolor BMP:{out}", 11, 9, 0,
                               24, 124},
                      MadeCase{"im_pal8", "convert {in} -compress none -type palette BMP3:{out}",
                               23, 11, 100, 8, 40},
                      MadeCase{"im_pal8_v5", "convert {in} -compress none -type palette BMP:{out}",
                               21, 5, 100, 8, 124},
                      MadeCase{"im_pal4", "convert {in} -compress none -type palette BMP3:{out}",
                               13, 6, 11, 4, 40},
                      MadeCase{"im_pal4_v5", "convert {in} -compress none -type palette BMP:{out}",
                               9, 4, 16, 4, 124},
                      MadeCase{"im_pal1", "convert {in} -compress none -type palette BMP3:{out}",
                               37, 5, 2, 1, 40},
                      MadeCase{"pbm_rgb24", "ppmtobmp -bpp 24 {in} > {out}", 15, 9, 0, 24, 40},
                      MadeCase{"pbm_pal8", "ppmtobmp -bpp 8 {in} > {out}", 19, 3, 120, 8, 40},
                      MadeCase{"pbm_pal4", "ppmtobmp -bpp 4 {in} > {out}", 7, 7, 14, 4, 40},
                      MadeCase{"pbm_pal1", "ppmtobmp -bpp 1 {in} > {out}", 33, 4, 2, 1, 40}));

TEST_F(RenderTest, PaletteScreenShowsColoursThroughTheSixBitDac) {
  if (!HaveTool("ppmtobmp")) GTEST_SKIP() << "netpbm is not installed";
  const Picture source = Source(17, 6, 90);
  const fs::path ppm = folder_ / "source.ppm", bmp = folder_ / "pal8.bmp";
  WritePpm(ppm, source);
  ASSERT_EQ(Shell("ppmtobmp -bpp 8 " + Quoted(ppm) + " > " + Quoted(bmp) + " 2>/dev/null"), 0);
  const Rendered rendered = Render(bmp, "--mode 640x480x8", folder_);
  ASSERT_EQ(rendered.status, 0) << rendered.errors;
  ASSERT_TRUE(rendered.picture);
  Picture expected = source;
  // Must come before the replacement of the cleared colour below, which compares with values taken
  // from the page, where the DAC rounding has already happened.
  for (uint32_t& v : expected.xrgb) v = Widened(v, Through6, Through6, Through6);
  // Index 0 of this palette is not black: the cleared screen shows it around the picture.
  Picture page = *rendered.picture;
  // The far corner lies well outside the 17 by 6 picture, so it holds the background colour.
  const uint32_t cleared = page.at(639, 479);
  for (uint32_t& v : page.xrgb)
    if (v == cleared) v = 0;
  // Picture pixels of the background colour were blackened in the page too, so the expected side
  // needs the same replacement. ExpectPicture can then keep its rule of black outside the picture.
  for (uint32_t& v : expected.xrgb)
    if (v == cleared) v = 0;
  ExpectPicture(page, expected, 0, 0, "8-bit screen");
}

TEST_F(RenderTest, SixteenBitScreenShowsFiveSixFiveChannels) {
  if (!HaveTool("ppmtobmp")) GTEST_SKIP() << "netpbm is not installed";
  const Picture source = Source(14, 5, 0);
  const fs::path ppm = folder_ / "source.ppm", bmp = folder_ / "rgb24.bmp";
  WritePpm(ppm, source);
  ASSERT_EQ(Shell("ppmtobmp -bpp 24 " + Quoted(ppm) + " > " + Quoted(bmp) + " 2>/dev/null"), 0);
  const Rendered rendered = Render(bmp, "--mode 320x200x16", folder_);
  ASSERT_EQ(rendered.status, 0) << rendered.errors;
  ASSERT_TRUE(rendered.picture);
  EXPECT_EQ(rendered.picture->width, 320u);
  Picture expected = source;
  // Green keeps six bits, red and blue five. The first pixel, 0x0007030B, is expected as
  // 0x00000008: red 7 and green 3 drop to 0, and blue 11 becomes 8.
  for (uint32_t& v : expected.xrgb) v = Widened(v, Through5, Through6, Through5);
  ExpectPicture(*rendered.picture, expected, 0, 0, "16-bit screen");
}

// ---- The public test files ----------------------------------------------------------------

struct CorpusCase {
  const char* path;  // under the corpus folder
  // Decides which checks run and how the third field is read: an optional path for kReference, a
  // required text for kUnknownType, and unused for kNothing.
  enum Outcome { kReference, kNothing, kUnknownType } outcome;
  // kReference: the file whose reference decode is compared, when not the file's own (a
  // variant of the same picture); kUnknownType: the reason vorn-render adds.
  const char* other = nullptr;
};
std::ostream& operator<<(std::ostream& out, const CorpusCase& c) { return out << c.path; }

class PublicFiles : public RenderTest, public ::testing::WithParamInterface<CorpusCase> {};

TEST_P(PublicFiles, MatchTheAgreedDecode) {
  const CorpusCase& c = GetParam();
  const fs::path corpus = VORN_CORPUS_DIR;
  // A missing corpus skips the test, but a listed file missing from an existing corpus fails it
  // below.
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  const fs::path input = corpus / c.path;
  ASSERT_TRUE(fs::exists(input)) << input;

  const Rendered rendered = Render(input, "", folder_);
  switch (c.outcome) {
    case CorpusCase::kReference: {
      ASSERT_EQ(rendered.status, 0) << rendered.errors;
      ASSERT_TRUE(rendered.picture);
      // The reference name is the full file name plus .ref.png, so pal8os2v2-16.bmp is compared
      // with pal8os2v2-40sz.bmp.ref.png.
      const fs::path decoded = c.other ? corpus / c.other : input;
      const std::optional<Picture> reference = ReadPng(decoded.string() + ".ref.png");
      ASSERT_TRUE(reference) << "no reference decode beside " << c.path;
      ExpectPicture(*rendered.picture, *reference, 0, 0, c.path);
      break;
    }
    case CorpusCase::kNothing: {
      // The black page is written, and the status and stderr say that nothing was drawn.
      ASSERT_EQ(rendered.status, 3) << rendered.errors;
      // rfind with position 0 can match only at the start, so this is a prefix test. The reason
      // that follows the prefix is left unchecked.
      EXPECT_EQ(rendered.errors.rfind("vorn-render: " + input.string() + ": nothing was drawn: ", 0),
                0u)
          << rendered.errors;
      ASSERT_TRUE(rendered.picture);
      // No pixel lies inside an empty picture, so the whole page has to be black.
      ExpectPicture(*rendered.picture, Picture{}, 0, 0, c.path);
      break;
    }
    case CorpusCase::kUnknownType:
      EXPECT_EQ(rendered.status, 1);
      // The whole of stderr must match, including the final newline, so any extra output from the
      // tool fails the case.
      EXPECT_EQ(rendered.errors,
                "vorn-render: " + input.string() + ": Unknown type. (" + c.other + ")\n");
      // Render deletes an old output first, so an empty picture here reflects this run alone.
      EXPECT_FALSE(rendered.picture) << "no PNG after a failure";
      break;
  }
}

// Paths are relative to the corpus folder. A new kReference row needs a .ref.png beside its file
// or beside the one named third, and a new kUnknownType row needs the exact reason text.
INSTANTIATE_TEST_SUITE_P(
    Corpus, PublicFiles,
    ::testing::Values(
        // Uncompressed bottom-up bitmaps of 1, 4, 8 and 24 bits, 40-, 108- and 124-byte
        // headers, small palettes, gaps before the pixels.
        CorpusCase{"bmpsuite-2.8/g/pal1.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/g/pal1bg.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/g/pal1wb.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/g/pal4.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/g/pal4gs.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/g/pal8.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/g/pal8-0.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/g/pal8gs.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/g/pal8nonsquare.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/g/pal8v4.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/g/pal8v5.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/g/pal8w124.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/g/pal8w125.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/g/pal8w126.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/g/rgb24.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/g/rgb24pal.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/q/pal8offs.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/q/rgb24largepal.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/q/rgb24prof.bmp", CorpusCase::kReference},
        CorpusCase{"bmpsuite-2.8/q/rgb24lprof.bmp", CorpusCase::kReference},
        CorpusCase{"SDL_image/test/palette.bmp", CorpusCase::kReference},
        CorpusCase{"SDL_image/test/sample.bmp", CorpusCase::kReference},
        CorpusCase{"Pillow/Tests/images/hopper.ico", CorpusCase::kReference},
        CorpusCase{"Pillow/Tests/images/black_and_white.ico", CorpusCase::kReference},
        // OS/2 2.x: the colour table follows the 16-byte header, the absent fields are zero.
        CorpusCase{"bmpsuite-2.8/q/pal8os2v2-16.bmp", CorpusCase::kReference,
                   "bmpsuite-2.8/q/pal8os2v2-40sz.bmp"},
        // Variants that are not drawn: top-down, 16 and 32 bits, icons of 24 bits.
        CorpusCase{"bmpsuite-2.8/g/pal8topdown.bmp", CorpusCase::kNothing},
        CorpusCase{"bmpsuite-2.8/g/rgb16.bmp", CorpusCase::kNothing},
        CorpusCase{"bmpsuite-2.8/g/rgb32.bmp", CorpusCase::kNothing},
        CorpusCase{"SDL_image/test/sample.ico", CorpusCase::kNothing},
        // Compressed bitmaps and OS/2 1.x headers end the program, and the tool says why.
        CorpusCase{"bmpsuite-2.8/g/pal8rle.bmp", CorpusCase::kUnknownType,
                   "an RLE8-compressed bitmap; the readers draw uncompressed bitmaps of 1, 4, 8 "
                   "and 24 bits"},
        CorpusCase{"bmpsuite-2.8/g/pal4rle.bmp", CorpusCase::kUnknownType,
                   "an RLE4-compressed bitmap; the readers draw uncompressed bitmaps of 1, 4, 8 "
                   "and 24 bits"},
        CorpusCase{"bmpsuite-2.8/g/rgb32bfdef.bmp", CorpusCase::kUnknownType,
                   "a bit-field bitmap; the readers draw uncompressed bitmaps of 1, 4, 8 and 24 "
                   "bits"},
        CorpusCase{"bmpsuite-2.8/g/pal8os2.bmp", CorpusCase::kUnknownType,
                   "an OS/2 1.x bitmap (a 12-byte header); the readers draw bitmaps whose info "
                   "header holds 16 bytes or more"}));

}  // namespace

}  // namespace vorn
