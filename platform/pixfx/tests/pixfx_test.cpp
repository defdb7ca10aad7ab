// The bitmap effects: the enumeration, argument checks, each family's
// effect on probe pixels, and the sliced result equal to the
// single-threaded one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pixfx.h"
#include "slices.h"

namespace {

// A frame over its own buffer; pitch may be longer than a row, and the
// padding is filled with a marker that no effect may touch.
struct TestFrame {
  std::vector<uint32_t> words;
  tagVideoFrame f{};
  int stride;  // in words
  TestFrame(int w, int h, int padWords = 0) : words(size_t(w + padWords) * h, 0xABABABABu), stride(w + padWords) {
    f.bits = reinterpret_cast<unsigned char*>(words.data());
    f.width = w;
    f.height = h;
    f.pitch = stride * 4;
    f.size = f.pitch * h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) At(x, y) = 0xFF000000u;
  }
  // Copies own their pixels: the record points at the copy's buffer.
  TestFrame(const TestFrame& o) : words(o.words), f(o.f), stride(o.stride) {
    f.bits = reinterpret_cast<unsigned char*>(words.data());
  }
  TestFrame& operator=(const TestFrame& o) {
    words = o.words;
    f = o.f;
    stride = o.stride;
    f.bits = reinterpret_cast<unsigned char*>(words.data());
    return *this;
  }
  uint32_t& At(int x, int y) { return words[size_t(y) * stride + x]; }
  void Fill(uint32_t argb) {
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) At(x, y) = argb;
  }
  // Coordinate-coded: red runs with x, green with y, blue with both;
  // alpha is half in the right half so effects can be seen keeping it.
  void Gradient() {
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        const uint32_t a = x < f.width / 2 ? 0xFFu : 0x80u;
        At(x, y) = (a << 24) | (uint32_t(x * 255 / (f.width - 1)) << 16) | (uint32_t(y * 255 / (f.height - 1)) << 8) |
                   uint32_t((x + y) & 0xFF);
      }
  }
  bool PaddingIntact() const {
    for (int y = 0; y < f.height; ++y)
      for (int x = f.width; x < stride; ++x)
        if (words[size_t(y) * stride + x] != 0xABABABABu) return false;
    return true;
  }
};

int Apply(TestFrame& t, int id, int v0 = 0, int v1 = 0, int v2 = 0) {
  const tagEffectValues values{id, {v0, v1, v2}};
  return OrvoDoEffect(&t.f, &values, 0);
}

unsigned A(uint32_t p) { return p >> 24; }
unsigned R(uint32_t p) { return (p >> 16) & 0xFF; }
unsigned G(uint32_t p) { return (p >> 8) & 0xFF; }
unsigned B(uint32_t p) { return p & 0xFF; }

uint32_t Rgb(int r, int g, int b, uint32_t a = 0xFF) { return (a << 24) | (r << 16) | (g << 8) | b; }

// One effect applied to a one-pixel frame of the given colour.
uint32_t OnPixel(uint32_t argb, int id, int v0 = 0, int v1 = 0, int v2 = 0) {
  TestFrame t(1, 1);
  t.At(0, 0) = argb;
  EXPECT_EQ(Apply(t, id, v0, v1, v2), 1);
  return t.At(0, 0);
}

struct Listed {
  int id;
  std::u16string name;
  std::vector<tagEffectParam> params;
};

int QV_STDCALL CollectParam(const tagEffectParam* p, void* user) {
  static_cast<std::vector<tagEffectParam>*>(user)->push_back(*p);
  return 1;
}

int QV_STDCALL CollectEffect(const tagEffectDesc* d, void* user) {
  Listed l{d->id, d->name, {}};
  if (d->enumParams) d->enumParams(d->id, CollectParam, &l.params);
  static_cast<std::vector<Listed>*>(user)->push_back(l);
  return 1;
}

std::vector<Listed> Catalogue() {
  std::vector<Listed> all;
  EXPECT_EQ(OrvoEnumEffect(CollectEffect, &all), 12);
  return all;
}

TEST(PixfxCatalogue, ListsTheEffectsInIdOrderWithNamedParametersAndDefaults) {
  const auto all = Catalogue();
  ASSERT_EQ(all.size(), 12u);
  const char16_t* names[] = {u"Grayscale", u"Brightness", u"Contrast", u"Sepia",  u"Invert",   u"Blur",
                             u"Sharpen",   u"Emboss",     u"Posterize", u"Noise", u"Old Film", u"Colour Tint"};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(all[i].id, i + 1);
    EXPECT_EQ(all[i].name, names[i]);
  }
  // The sliders of the edit dialog: one parameter each, 50 leaves the picture.
  for (int id : {PixfxBrightness, PixfxContrast}) {
    ASSERT_EQ(all[id - 1].params.size(), 1u);
    EXPECT_EQ(all[id - 1].params[0].defaultValue, 50);
    int atByte132 = 0;
    std::memcpy(&atByte132, reinterpret_cast<const char*>(&all[id - 1].params[0]) + 132, 4);
    EXPECT_EQ(atByte132, 50);
  }
  EXPECT_TRUE(all[PixfxGrayscale - 1].params.empty());
  ASSERT_EQ(all[PixfxOldFilm - 1].params.size(), 2u);
  EXPECT_EQ(std::u16string(all[PixfxOldFilm - 1].params[1].name), u"Grain");
  EXPECT_EQ(all[PixfxOldFilm - 1].params[1].index, 1);
  EXPECT_EQ(all[PixfxColourTint - 1].params[0].defaultValue, 30);
}

TEST(PixfxCatalogue, ACallbackAnsweringZeroStopsTheEnumeration) {
  int seen = 0;
  auto stopAtTwo = [](const tagEffectDesc*, void* user) -> int { return ++*static_cast<int*>(user) < 2; };
  EXPECT_EQ(OrvoEnumEffect(stopAtTwo, &seen), 2);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(OrvoEnumEffect(nullptr, nullptr), 0);
}

TEST(PixfxArguments, BadFramesAndUnknownIdsAreRefusedAndLeaveTheFrame) {
  TestFrame t(4, 4);
  t.Fill(Rgb(10, 20, 30));
  const tagEffectValues invert{PixfxInvert, {}};
  EXPECT_EQ(OrvoDoEffect(nullptr, &invert, 0), 0);
  EXPECT_EQ(OrvoDoEffect(&t.f, nullptr, 0), 0);
  EXPECT_EQ(Apply(t, 0), 0);
  EXPECT_EQ(Apply(t, 13), 0);
  tagVideoFrame shortPitch = t.f;
  shortPitch.pitch = 12;
  EXPECT_EQ(OrvoDoEffect(&shortPitch, &invert, 0), 0);
  tagVideoFrame empty = t.f;
  empty.width = 0;
  EXPECT_EQ(OrvoDoEffect(&empty, &invert, 0), 0);
  tagVideoFrame noBits = t.f;
  noBits.bits = nullptr;
  EXPECT_EQ(OrvoDoEffect(&noBits, &invert, 0), 0);
  EXPECT_EQ(t.At(2, 2), Rgb(10, 20, 30));
}

TEST(PixfxTone, ColourEffectsChangeEachPixelAsTheirNamesSay) {
  const uint32_t p = Rgb(200, 100, 50, 0x7F);  // luma 124
  EXPECT_EQ(OnPixel(p, PixfxGrayscale), Rgb(124, 124, 124, 0x7F));
  EXPECT_EQ(OnPixel(p, PixfxInvert), Rgb(55, 155, 205, 0x7F));
  // Brightness and contrast: 50 leaves the picture, the ends shift or
  // flatten it; values outside 0..100 count as the nearest end.
  EXPECT_EQ(OnPixel(p, PixfxBrightness, 50), p);
  EXPECT_EQ(OnPixel(p, PixfxBrightness, 100), Rgb(255, 227, 177, 0x7F));
  EXPECT_EQ(OnPixel(p, PixfxBrightness, 0), Rgb(73, 0, 0, 0x7F));
  EXPECT_EQ(OnPixel(p, PixfxBrightness, 1000), OnPixel(p, PixfxBrightness, 100));
  EXPECT_EQ(OnPixel(p, PixfxContrast, 50), p);
  EXPECT_EQ(OnPixel(p, PixfxContrast, 0), Rgb(128, 128, 128, 0x7F));
  EXPECT_EQ(OnPixel(p, PixfxContrast, 100), Rgb(255, 72, 0, 0x7F));
  // Sepia: brown with red over green over blue; intensity 0 leaves it.
  EXPECT_EQ(OnPixel(p, PixfxSepia, 100), Rgb(164, 146, 114, 0x7F));
  EXPECT_EQ(OnPixel(p, PixfxSepia, 0), p);
  // Posterize: two levels are black and white per channel, four are
  // multiples of 85.
  EXPECT_EQ(OnPixel(p, PixfxPosterize, 2), Rgb(255, 0, 0, 0x7F));
  EXPECT_EQ(OnPixel(p, PixfxPosterize, 4), Rgb(170, 85, 85, 0x7F));
  // Tint: mid-grey takes the hue's colour, black and white stay.
  EXPECT_EQ(OnPixel(Rgb(128, 128, 128), PixfxColourTint, 0, 100), Rgb(255, 1, 1));
  EXPECT_EQ(OnPixel(Rgb(128, 128, 128), PixfxColourTint, 240, 100), Rgb(1, 1, 255));
  EXPECT_EQ(OnPixel(Rgb(0, 0, 0), PixfxColourTint, 120, 100), Rgb(0, 0, 0));
  EXPECT_EQ(OnPixel(Rgb(255, 255, 255), PixfxColourTint, 120, 100), Rgb(255, 255, 255));
  EXPECT_EQ(OnPixel(p, PixfxColourTint, 120, 0), p);
}

TEST(PixfxNeighbourhood, BlurSpreadsSharpenSteepensAndEmbossReliefsEdges) {
  // Blur radius 1: one white dot becomes a 3 x 3 patch of a ninth.
  TestFrame dot(9, 9);
  dot.At(4, 4) = Rgb(255, 255, 255);
  ASSERT_EQ(Apply(dot, PixfxBlur, 1), 1);
  EXPECT_EQ(dot.At(4, 4), Rgb(28, 28, 28));
  EXPECT_EQ(dot.At(3, 5), Rgb(28, 28, 28));
  EXPECT_EQ(dot.At(2, 4), Rgb(0, 0, 0));
  EXPECT_EQ(dot.At(4, 6), Rgb(0, 0, 0));

  // A vertical edge from 100 (x < 8) to 150.
  auto edge = [] {
    TestFrame t(16, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) t.At(x, y) = x < 8 ? Rgb(100, 100, 100) : Rgb(150, 150, 150, 0x40);
    return t;
  };
  TestFrame blurred = edge();
  ASSERT_EQ(Apply(blurred, PixfxBlur, 2), 1);
  EXPECT_EQ(blurred.At(0, 4), Rgb(100, 100, 100));    // flat stays flat
  EXPECT_EQ(blurred.At(8, 4), Rgb(130, 130, 130, 0x40));  // (100 x 2 + 150 x 3) / 5, alpha kept
  TestFrame sharp = edge();
  ASSERT_EQ(Apply(sharp, PixfxSharpen, 50), 1);
  EXPECT_EQ(sharp.At(2, 4), Rgb(100, 100, 100));
  EXPECT_LT(R(sharp.At(7, 4)), 100);  // dark side darker
  EXPECT_GT(R(sharp.At(8, 4)), 150);  // light side lighter
  EXPECT_EQ(A(sharp.At(8, 4)), 0x40u);
  TestFrame relief = edge();
  ASSERT_EQ(Apply(relief, PixfxEmboss, 3), 1);
  EXPECT_EQ(relief.At(2, 4), Rgb(128, 128, 128));
  EXPECT_EQ(relief.At(7, 4), Rgb(53, 53, 53));  // 128 + (100 - 150) x 3 / 2
  EXPECT_EQ(relief.At(12, 4), Rgb(128, 128, 128, 0x40));
}

TEST(PixfxGrain, NoiseAndOldFilmAreGreyGrainAVignetteAndTheSameForTheSameFrame) {
  TestFrame grey(64, 64);
  grey.Fill(Rgb(128, 128, 128, 0x90));
  TestFrame noisy = grey;
  ASSERT_EQ(Apply(noisy, PixfxNoise, 50), 1);
  int changed = 0;
  long sum = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = noisy.At(x, y);
      ASSERT_EQ(R(p), G(p));
      ASSERT_EQ(G(p), B(p));
      ASSERT_LE(std::abs(int(R(p)) - 128), 64);
      ASSERT_EQ(A(p), 0x90u);
      changed += R(p) != 128;
      sum += R(p);
    }
  EXPECT_GT(changed, 64 * 64 * 9 / 10);
  EXPECT_NEAR(double(sum) / (64 * 64), 128.0, 3.0);
  // The same frame time gives the same grain; another time another one.
  TestFrame again = grey;
  ASSERT_EQ(Apply(again, PixfxNoise, 50), 1);
  EXPECT_EQ(again.words, noisy.words);
  again = grey;
  again.f.start = 400000;
  ASSERT_EQ(Apply(again, PixfxNoise, 50), 1);
  EXPECT_NE(again.words, noisy.words);
  TestFrame none = grey;
  ASSERT_EQ(Apply(none, PixfxNoise, 0), 1);
  EXPECT_EQ(none.words, grey.words);

  // Old film without grain: brown in the middle, dark in the corners.
  TestFrame film(64, 64);
  film.Fill(Rgb(128, 128, 128));
  ASSERT_EQ(Apply(film, PixfxOldFilm, 100, 0), 1);
  const uint32_t centre = film.At(32, 32), corner = film.At(0, 0), edgeMiddle = film.At(0, 32);
  EXPECT_GT(R(centre), G(centre));
  EXPECT_GT(G(centre), B(centre));
  EXPECT_GT(R(centre), 128u);
  EXPECT_LT(R(corner), 8u);
  EXPECT_LT(R(edgeMiddle), R(centre));
  EXPECT_GT(R(edgeMiddle), R(corner));
  TestFrame grainy(64, 64);
  grainy.Fill(Rgb(128, 128, 128));
  ASSERT_EQ(Apply(grainy, PixfxOldFilm, 0, 100), 1);
  int steps = 0;
  for (int x = 1; x < 64; ++x) steps += grainy.At(x, 32) != grainy.At(x - 1, 32);
  EXPECT_GT(steps, 55);
}

// Every effect at its defaults on a 720p frame with padded rows: the sliced
// run equals the single-threaded one and never writes past a row.
TEST(PixfxSlices, SlicedRunsEqualTheSingleThreadedRunForEveryEffect) {
  for (const Listed& e : Catalogue()) {
    int v[3] = {};
    for (size_t i = 0; i < e.params.size(); ++i) v[i] = e.params[i].defaultValue;
    TestFrame single(1280, 720, 3), sliced(1280, 720, 3);
    single.Gradient();
    sliced.Gradient();
    single.f.start = sliced.f.start = 123456789;
    pixfx::SetSliceThreads(1);
    ASSERT_EQ(Apply(single, e.id, v[0], v[1], v[2]), 1);
    pixfx::SetSliceThreads(0);
    ASSERT_EQ(Apply(sliced, e.id, v[0], v[1], v[2]), 1);
    EXPECT_TRUE(single.words == sliced.words) << "effect " << e.id;
    EXPECT_TRUE(sliced.PaddingIntact()) << "effect " << e.id;
  }
}

}  // namespace
