// fontgen: builds the BIOS font tables from the Linux console fonts Uni2-VGA8, Uni2-VGA14
// and Uni2-VGA16 (console-setup-linux, /usr/share/consolefonts/*.psf.gz).
//
//   fontgen [FONT_FOLDER] OUTPUT.cpp
//
// Characters the Uni2 font of a height lacks (a few of the PC's symbols) are taken from the
// other console fonts of the same VGA design and height in that package, FullGreek-VGA and
// FullCyrSlav-VGA; four symbols no 8- or 14-row font there has are drawn here.
//
// A console font is a PSF file (version 1 or 2) whose Unicode table says which characters
// each glyph shows. The PC character set (code page 437) is mapped through Unicode: for each
// code 0..255 the glyph that shows its Unicode character is taken, or, failing that, the
// glyph of a close stand-in (listed below); codes that find none stay blank and are named on
// standard error. The output is C++ source with kFont8x8, kFont8x14 and kFont8x16: 256
// glyphs each, the glyph of code c at byte c x height, bit 7 the leftmost pixel.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Code page 437 in Unicode. Codes 0 and 255 are blank cells (NUL and no-break space).
constexpr uint16_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Stand-ins for characters a font may lack: the first one it has is taken.
const std::map<uint16_t, std::vector<uint16_t>> kStandIns = {
    {0x0000, {0x0020}},          {0x00A0, {0x0020}},          {0x00B5, {0x03BC}},
    {0x2219, {0x00B7, 0x2022}},  {0x00B7, {0x2219, 0x2022}},  {0x03B2, {0x00DF}},
    {0x03A9, {0x2126}},          {0x03B5, {0x2208}},          {0x20A7, {0x0050}},
};

// Our own drawings of the PC symbols that no font of the VGA design and that height in the
// package has (bit 7 leftmost, rows from the top): the two pointers (the fonts' U+25B6 and
// U+25C0 are drawn as arrows), and four mathematical symbols at 8 and 14 rows.
struct Drawn { int height; uint16_t unicode; uint8_t rows[16]; };
constexpr Drawn kDrawn[] = {
    {8, 0x25BA, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},
    {8, 0x25C4, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},
    {14, 0x25BA, {0, 0, 0x80, 0xC0, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0xC0, 0x80, 0, 0, 0}},
    {14, 0x25C4, {0, 0, 0x02, 0x06, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x06, 0x02, 0, 0, 0}},
    {16, 0x25BA, {0, 0, 0, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFE, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0, 0}},
    {16, 0x25C4, {0, 0, 0, 0x02, 0x06, 0x0E, 0x1E, 0x3E, 0xFE, 0x3E, 0x1E, 0x0E, 0x06, 0x02, 0, 0}},
    {8, 0x2310, {0x00, 0x00, 0x00, 0x7E, 0x60, 0x60, 0x00, 0x00}},  // reversed not sign
    {8, 0x221E, {0x00, 0x00, 0x66, 0x99, 0x99, 0x66, 0x00, 0x00}},  // infinity
    {8, 0x2229, {0x00, 0x3C, 0x66, 0x66, 0x66, 0x66, 0x00, 0x00}},  // intersection
    {8, 0x2261, {0x00, 0x7E, 0x00, 0x7E, 0x00, 0x7E, 0x00, 0x00}},  // identical to
    {14, 0x2310, {0, 0, 0, 0, 0, 0, 0xFE, 0xC0, 0xC0, 0xC0, 0, 0, 0, 0}},
    {14, 0x221E, {0, 0, 0, 0, 0, 0x66, 0x99, 0x99, 0x66, 0, 0, 0, 0, 0}},
    {14, 0x2229, {0, 0, 0, 0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
    {14, 0x2261, {0, 0, 0, 0, 0xFE, 0, 0, 0xFE, 0, 0, 0xFE, 0, 0, 0}},
};

struct Font {
  int height = 0;
  std::vector<std::vector<uint8_t>> glyphs;  // height bytes each (8 pixels wide)
  std::map<uint32_t, size_t> glyph_of;      // Unicode -> glyph
};

bool ReadGz(const std::string& path, std::vector<uint8_t>& out) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) {
    out.insert(out.end(), buf, buf + n);
    if (out.size() > (16u << 20)) break;  // no console font is this large
  }
  gzclose(f);
  return n == 0;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

// Decodes one UTF-8 character at b[i], advancing i; 0xFFFFFFFF on a malformed one.
uint32_t Utf8(const std::vector<uint8_t>& b, size_t& i, size_t end) {
  const uint8_t c = b[i++];
  int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
  if (more < 0) return 0xFFFFFFFF;
  uint32_t v = more == 0 ? c : c & (0x3F >> more);
  for (int k = 0; k < more; ++k) {
    if (i >= end || (b[i] & 0xC0) != 0x80) return 0xFFFFFFFF;
    v = v << 6 | (b[i++] & 0x3F);
  }
  return v;
}

std::string Load(const std::string& path, Font& font) {
  std::vector<uint8_t> b;
  if (!ReadGz(path, b)) return "cannot read " + path;
  size_t count, height, bytes_per_glyph, header, table;
  bool psf2 = false;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {  // PSF 1
    const uint8_t mode = b[2];
    height = bytes_per_glyph = b[3];
    count = (mode & 0x01) ? 512 : 256;
    if (!(mode & 0x02)) return path + ": no Unicode table";
    header = 4;
  } else if (b.size() >= 32 && Le32(b, 0) == 0x864AB572) {  // PSF 2
    psf2 = true;
    header = Le32(b, 8);
    if (!(Le32(b, 12) & 1)) return path + ": no Unicode table";
    count = Le32(b, 16);
    bytes_per_glyph = Le32(b, 20);
    height = Le32(b, 24);
    if (Le32(b, 28) != 8) return path + ": glyphs are not 8 pixels wide";
  } else {
    return path + ": not a PSF font";
  }
  if (height == 0 || height > 32 || bytes_per_glyph != height || count > 4096)
    return path + ": unexpected glyph size";
  table = header + count * bytes_per_glyph;
  if (table > b.size()) return path + ": truncated";
  font.height = int(height);
  for (size_t g = 0; g < count; ++g) {
    const uint8_t* p = &b[header + g * bytes_per_glyph];
    font.glyphs.emplace_back(p, p + height);
  }
  // The Unicode table: per glyph, its characters, then (after a sequence marker) sequences,
  // then the end marker. Only single characters are used.
  size_t i = table;
  for (size_t g = 0; g < count && i < b.size(); ++g) {
    bool in_sequences = false;
    for (;;) {
      if (psf2) {
        if (i >= b.size()) break;
        if (b[i] == 0xFF) { ++i; break; }
        if (b[i] == 0xFE) { ++i; in_sequences = true; continue; }
        uint32_t u = Utf8(b, i, b.size());
        if (!in_sequences && u != 0xFFFFFFFF) font.glyph_of.emplace(u, g);
      } else {
        if (i + 2 > b.size()) break;
        const uint16_t u = uint16_t(b[i] | b[i + 1] << 8);
        i += 2;
        if (u == 0xFFFF) break;
        if (u == 0xFFFE) { in_sequences = true; continue; }
        if (!in_sequences) font.glyph_of.emplace(u, g);
      }
    }
  }
  return {};
}

// The 256 glyphs of code page 437 from a font; names the codes left blank.
// The 256 glyphs of code page 437 from the first of the fonts that has each character (then
// the first that has a stand-in); names the codes taken from elsewhere or left blank.
std::vector<uint8_t> Cp437Table(const std::vector<Font>& fonts, const std::vector<std::string>& names) {
  const int h = fonts[0].height;
  std::vector<uint8_t> out(256 * size_t(h), 0);
  for (int c = 0; c < 256; ++c) {
    std::vector<uint16_t> tries = {kCp437[c]};
    if (auto it = kStandIns.find(kCp437[c]); it != kStandIns.end())
      tries.insert(tries.end(), it->second.begin(), it->second.end());
    bool found = false;
    for (uint16_t u : tries) {
      for (size_t f = 0; f < fonts.size() && !found; ++f) {
        auto g = fonts[f].glyph_of.find(u);
        if (g == fonts[f].glyph_of.end()) continue;
        const std::vector<uint8_t>& glyph = fonts[f].glyphs[g->second];
        // A blank glyph for a visible character means the font does not really have it.
        const bool blank = std::all_of(glyph.begin(), glyph.end(), [](uint8_t b) { return b == 0; });
        if (blank && u != 0x0020 && u != 0x00A0) continue;
        std::copy(glyph.begin(), glyph.end(), out.begin() + c * h);
        if ((u != kCp437[c] && c != 0 && c != 0xFF) || f != 0)
          std::fprintf(stderr, "%s: %02X U+%04X from %s U+%04X\n", names[0].c_str(), c, kCp437[c],
                       names[f].c_str(), u);
        found = true;
      }
      if (found) break;
    }
    for (const Drawn& d : kDrawn) {
      if (found || d.height != h || d.unicode != kCp437[c]) continue;
      std::copy(d.rows, d.rows + h, out.begin() + c * h);
      std::fprintf(stderr, "%s: %02X U+%04X drawn by fontgen\n", names[0].c_str(), c, kCp437[c]);
      found = true;
    }
    if (!found && c != 0)
      std::fprintf(stderr, "%s: %02X U+%04X has no glyph, left blank\n", names[0].c_str(), c, kCp437[c]);
  }
  return out;
}

void WriteTable(std::ofstream& out, const char* symbol, const std::vector<uint8_t>& t, int h) {
  out << "const uint8_t " << symbol << "[256 * " << h << "] = {\n";
  char line[16];
  for (int c = 0; c < 256; ++c) {
    out << "   ";
    for (int r = 0; r < h; ++r) {
      std::snprintf(line, sizeof line, " 0x%02X,", t[size_t(c) * h + r]);
      out << line;
    }
    std::snprintf(line, sizeof line, "  // %02X", c);
    out << line << "\n";
  }
  out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: fontgen [FONT_FOLDER] OUTPUT.cpp\n");
    return 2;
  }
  const std::string folder = argc == 3 ? argv[1] : "/usr/share/consolefonts";
  const std::string output = argv[argc - 1];
  struct Entry { const char* symbol; int height; } entries[] = {
      {"kFont8x8", 8}, {"kFont8x14", 14}, {"kFont8x16", 16}};
  const char* families[] = {"Uni2", "FullGreek", "FullCyrSlav"};
  std::vector<std::vector<uint8_t>> tables;
  for (const Entry& e : entries) {
    std::vector<Font> fonts;
    std::vector<std::string> names;
    for (const char* family : families) {
      names.push_back(std::string(family) + "-VGA" + std::to_string(e.height) + ".psf.gz");
      const std::string path = folder + "/" + names.back();
      Font font;
      if (std::string error = Load(path, font); !error.empty()) {
        std::fprintf(stderr, "fontgen: %s\n", error.c_str());
        return 1;
      }
      if (font.height != e.height) {
        std::fprintf(stderr, "fontgen: %s: glyphs are %d rows high, not %d\n", path.c_str(),
                     font.height, e.height);
        return 1;
      }
      fonts.push_back(std::move(font));
    }
    tables.push_back(Cp437Table(fonts, names));
  }
  std::ofstream out(output, std::ios::binary);
  out << "// The BIOS fonts in code page 437, generated by tools/fontgen from the console fonts\n"
         "// Uni2-VGA8, Uni2-VGA14 and Uni2-VGA16 of Debian's console-setup-linux package, with the few\n"
         "// PC symbols they lack from FullGreek-VGA and FullCyrSlav-VGA of the same package (console\n"
         "// fonts that package calls public domain; the 8x16 source, u_vga16.bdf, is (c) 2000, 2001\n"
         "// Dmitry Bolkhovityanov under a permissive X11-style licence). Do not edit: run\n"
         "//   fontgen /usr/share/consolefonts platform/bios_font_tables.cpp\n"
         "#include \"platform/bios_fonts.h\"\n\n"
         "namespace vorn::pc {\n\n";
  for (size_t i = 0; i < tables.size(); ++i) WriteTable(out, entries[i].symbol, tables[i], entries[i].height);
  out << "}  // namespace vorn::pc\n";
  if (!out) {
    std::fprintf(stderr, "fontgen: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
