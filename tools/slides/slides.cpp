// Drawing the slides: a shaded background, the kit's name, the rating's letter and word, and
// a button over the stage's hot-spot. Everything goes through the library's own routines
// (boxes, lines, circles, and the BIOS font's glyphs scaled up square by square).
#include "tools/slides/slides.h"

#include <algorithm>
#include <string>

#include "draw/shapes.h"
#include "draw/text.h"
#include "presenter/presenter.h"
#include "video/pixels.h"
#include "video/screen_state.h"

namespace vorn {

namespace slides {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kGlyphW = 8, kGlyphH = 16;

int32_t Colour(uint32_t rgb) {
  return RgbToColour(int16_t((rgb >> 16) & 0xFF), int16_t((rgb >> 8) & 0xFF), int16_t(rgb & 0xFF));
}

uint32_t Mix(uint32_t a, uint32_t b, int num, int den) {
  auto ch = [&](int shift) {
    const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
    return uint32_t(ca + (cb - ca) * num / den) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

void Box(int x1, int y1, int x2, int y2, uint32_t rgb) {
  FillBox(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), Colour(rgb));
}

void Frame(int x1, int y1, int x2, int y2, uint32_t rgb) {
  DrawBox(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), Colour(rgb));
}

// A vertical shade from `top` to `bottom`, one horizontal line per row.
void Background(uint32_t top, uint32_t bottom) {
  for (int y = 0; y < kHeight; ++y) {
    DrawHLine(int16_t(y), 0, kWidth - 1, Colour(Mix(top, bottom, y, kHeight - 1)));
  }
  // A faint grid gives the plain shade some texture.
  for (int x = 0; x < kWidth; x += 32) {
    DrawLine(int16_t(x), 0, int16_t(x), kHeight - 1, Colour(Mix(top, 0xFFFFFF, 1, 14)), 0x8888);
  }
}

// Text with a soft shadow below and to the right.
void Title(int x, int y, std::string_view text, int scale, uint32_t rgb) {
  const int offset = std::max(1, scale / 2);
  DrawScaledText(x + offset, y + offset, text, scale, 0x0A0A14);
  DrawScaledText(x, y, text, scale, rgb);
}

void Centred(int y, std::string_view text, int scale, uint32_t rgb) {
  Title((kWidth - ScaledTextWidth(text, scale)) / 2, y, text, scale, rgb);
}

// The button, exactly over the inclusive extent of the stage's hot-spot: a raised face with a
// light and a dark edge, and its label centred (stacked letter by letter when the button is
// too narrow for the word).
void Button(const presenter::Stage& stage, uint32_t accent) {
  const int x1 = stage.left + 1, x2 = stage.right - 1;
  const int y1 = stage.top + 1, y2 = stage.bottom - 1;
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  for (int y = y1; y <= y2; ++y) {
    const uint32_t shade = Mix(Mix(accent, 0xFFFFFF, 1, 3), accent, y - y1, std::max(1, h - 1));
    DrawHLine(int16_t(y), int16_t(x1), int16_t(x2), Colour(shade));
  }
  Frame(x1, y1, x2, y2, 0xFFFFFF);
  Frame(x1 + 1, y1 + 1, x2 - 1, y2 - 1, Mix(accent, 0xFFFFFF, 2, 3));
  DrawHLine(int16_t(y2 - 1), int16_t(x1 + 1), int16_t(x2 - 1), Colour(Mix(accent, 0, 1, 2)));
  DrawLine(int16_t(x2 - 1), int16_t(y1 + 1), int16_t(x2 - 1), int16_t(y2 - 1),
           Colour(Mix(accent, 0, 1, 2)), 0xFFFF);

  constexpr std::string_view kLabel = "CLICK";
  const int inner_w = w - 8, inner_h = h - 8;
  int scale = 4;
  while (scale > 1 && (ScaledTextWidth(kLabel, scale) > inner_w || kGlyphH * scale > inner_h)) {
    --scale;
  }
  if (ScaledTextWidth(kLabel, scale) <= inner_w) {
    const int tx = x1 + (w - ScaledTextWidth(kLabel, scale)) / 2;
    const int ty = y1 + (h - kGlyphH * scale) / 2;
    Title(tx, ty, kLabel, scale, 0xFFFFFF);
    return;
  }
  // Narrow button: the letters one below the other.
  const int step = kGlyphH + 2;
  const int total = int(kLabel.size()) * step - 2;
  for (size_t i = 0; i < kLabel.size(); ++i) {
    Title(x1 + (w - kGlyphW) / 2, y1 + (h - total) / 2 + int(i) * step, kLabel.substr(i, 1), 1,
          0xFFFFFF);
  }
}

void Header(uint32_t accent) {
  Box(0, 0, kWidth - 1, 59, 0x10101C);
  DrawHLine(60, 0, kWidth - 1, Colour(accent));
  DrawHLine(61, 0, kWidth - 1, Colour(Mix(accent, 0, 1, 2)));
  Title(24, 14, "VORN RATING", 2, 0xF4F4F4);
}

void TitleSlide(const Slide& s) {
  Background(0x1B1340, 0x070712);
  // Rays from behind the name, and a band across the picture that carries it.
  for (int i = 0; i <= 16; ++i) {
    DrawLine(320, 150, int16_t(i * 40), 0, Colour(Mix(0x1B1340, s.accent, 1, 4)), 0xFFFF);
    DrawLine(320, 150, int16_t(i * 40), 340, Colour(Mix(0x1B1340, s.accent, 1, 6)), 0xFFFF);
  }
  Box(0, 58, kWidth - 1, 241, Mix(0x1B1340, s.accent, 1, 6));
  Box(0, 54, kWidth - 1, 55, s.accent);
  Box(0, 244, kWidth - 1, 245, s.accent);
  Centred(70, "VORN", 10, s.accent);
  Centred(276, "RATING", 4, 0xF4F4F4);
  // The four ratings, at the lower left.
  Box(24, 356, 262, 460, 0x12122A);
  Frame(24, 356, 262, 460, Mix(s.accent, 0, 1, 2));
  static constexpr std::string_view kLines[] = {"G FOR GAY", "B FOR BLAND", "A FOR AWESOME",
                                                "F FOR FRICKEN AWESOME"};
  for (size_t i = 0; i < 4; ++i) {
    DrawScaledText(36, 366 + int(i) * 23, kLines[i], 1, kSlides[i + 1].accent);
  }
  Button(presenter::kStages[0], Mix(s.accent, 0x803000, 1, 3));
}

void RatingSlide(size_t index, const Slide& s) {
  Background(Mix(0x101020, s.accent, 1, 6), 0x06060C);
  Header(s.accent);
  // The letter on its card.
  Box(40, 88, 239, 311, Mix(0x101020, s.accent, 1, 3));
  Frame(40, 88, 239, 311, s.accent);
  Frame(43, 91, 236, 308, Mix(s.accent, 0xFFFFFF, 1, 2));
  const std::string_view letter(&s.letter, 1);
  Title(40 + (200 - kGlyphW * 12) / 2, 88 + (224 - kGlyphH * 12) / 2, letter, 12, 0xFFFFFF);
  // The rating's words beside it.
  Title(270, 92, "GAME IS RATED:", 2, 0xD0D0D8);
  Title(270, 134, std::string(1, s.letter) + " FOR", 3, s.accent);
  if (s.word2.empty()) {
    Title(270, 190, s.word, 5, 0xFFFFFF);
  } else {
    Title(270, 186, s.word, 4, 0xFFFFFF);
    Title(270, 254, s.word2, 4, 0xFFFFFF);
  }
  const bool last = index + 1 == kSlides.size();
  DrawScaledText(24, 440, "CLICK THE BUTTON", 1, 0xB0B0C0);
  DrawScaledText(24, 458, last ? "TO FINISH" : "FOR THE NEXT RATING", 1, 0xB0B0C0);
  Button(presenter::kStages[index], s.accent);
}

}  // namespace

int ScaledTextWidth(std::string_view text, int scale) {
  return int(text.size()) * kGlyphW * scale;
}

void DrawScaledText(int x, int y, std::string_view text, int scale, uint32_t rgb) {
  SelectFont(1);
  const int32_t colour = Colour(rgb);
  const uint8_t* font = Screen.FontTable;
  const int height = Screen.FontHeight;
  if (!font || height <= 0) return;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* glyph = font + size_t(uint8_t(text[i])) * size_t(height);
    const int gx = x + int(i) * kGlyphW * scale;
    for (int row = 0; row < height; ++row) {
      for (int col = 0; col < kGlyphW; ++col) {
        if (!(glyph[row] & (0x80 >> col))) continue;
        const int px = gx + col * scale, py = y + row * scale;
        FillBox(int16_t(px), int16_t(py), int16_t(px + scale - 1), int16_t(py + scale - 1),
                colour);
      }
    }
  }
}

void DrawIcon() {
  constexpr int kLast = kIconSize - 1, kRadius = 10;
  const uint32_t gold = kSlides[0].accent;
  Box(0, 0, kLast, kLast, kIconClear);
  // A dark tile with round corners, as the title picture's sky.
  for (int cx : {kRadius, kLast - kRadius}) {
    for (int cy : {kRadius, kLast - kRadius}) {
      FillCircle(int16_t(cx), int16_t(cy), kRadius, Colour(0x1B1340));
    }
  }
  Box(kRadius, 0, kLast - kRadius, kLast, 0x1B1340);
  Box(0, kRadius, kLast, kLast - kRadius, 0x1B1340);
  // The kit's initial, and the four ratings' colours below it.
  Title((kIconSize - ScaledTextWidth("V", 3)) / 2, 2, "V", 3, gold);
  for (int i = 0; i < 4; ++i) {
    const int x = 7 + i * 13;
    Box(x, 52, x + 10, 57, kSlides[size_t(i) + 1].accent);
  }
}

void DrawSlide(size_t index) {
  const Slide& s = kSlides[index];
  if (index == 0) {
    TitleSlide(s);
  } else {
    RatingSlide(index, s);
  }
}

}  // namespace slides

}  // namespace vorn
