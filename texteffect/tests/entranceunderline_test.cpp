// The underlined typewriter entrance: the typed prefix as the plain
// typewriter draws it, and one line under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "entrance_probe.h"

namespace {

using namespace entrance;

constexpr uint32_t kUnderline = 44;
constexpr uint32_t kTypewriter = 5;  // "Literally In 2": the prefix, no caret

const char16_t kCaption[] = u"ABCDEFGHIJ";

// The pixels where two drawings differ.
PixelBox Difference(const TestFrame& a, const TestFrame& b) {
  PixelBox box{a.width(), a.height(), 0, 0};
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.at(x, y) != b.at(x, y)) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box.empty() ? PixelBox{} : box;
}

TEST(EntranceUnderline, TypesThePrefixAndUnderlinesIt) {
  struct Case {
    float p;
    int shown;
    TextPosition h;
  };
  const Case cases[] = {
      {0, 1, TextPosition::Near},  {0.45f, 5, TextPosition::Near},  {0.95f, 10, TextPosition::Near},
      {1, 10, TextPosition::Near}, {0.3f, 4, TextPosition::Center}, {0.6f, 7, TextPosition::Far},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.p) + " " + std::to_string(static_cast<int>(c.h)));
    Scene s;
    s.h = c.h;
    const int64_t t = static_cast<int64_t>(c.p * kDur);
    const TestFrame typed = Drawn(kTypewriter, kCaption, t, s);
    const TestFrame underlined = Drawn(kUnderline, kCaption, t, s);
    const std::u16string prefix(kCaption, c.shown);
    EXPECT_TRUE(typed.SameAs(Drawn(0, prefix.c_str(), 0, s)));

    // Only the line differs: along the prefix box's bottom edge, a
    // twentieth of its width short of each end.
    const texteffect::CaptionPlace box = Measure(prefix.c_str(), s);
    const float y = box.ay + box.by + box.h;
    const PixelBox line = Difference(underlined, typed);
    ASSERT_FALSE(line.empty());
    EXPECT_NEAR(line.left, box.ax + box.w / 20, 1.01);
    EXPECT_NEAR(line.right, box.ax + box.w - box.w / 20, 1.01);
    EXPECT_GE(line.top, y - 1.01);
    EXPECT_LE(line.bottom, y + 1.01);
  }
}

// Centred, the typed part and its line stay about the frame's middle;
// right-aligned, the line's right end stays a twentieth short of W - 20.
TEST(EntranceUnderline, AlignmentHoldsAsThePrefixGrows) {
  Scene centred;
  centred.h = TextPosition::Center;
  Scene far;
  far.h = TextPosition::Far;
  const std::pair<int64_t, size_t> steps[] = {{kDur / 5, 3}, {kDur / 2, 6}, {kDur, 10}};
  for (const auto& [t, shown] : steps) {
    SCOPED_TRACE(t);
    const PixelBox middle =
        Difference(Drawn(kUnderline, kCaption, t, centred), Drawn(kTypewriter, kCaption, t, centred));
    EXPECT_NEAR(middle.left + middle.right, centred.width, 2);
    const texteffect::CaptionPlace box = Measure(std::u16string(kCaption, shown).c_str(), far);
    const PixelBox right = Difference(Drawn(kUnderline, kCaption, t, far), Drawn(kTypewriter, kCaption, t, far));
    EXPECT_NEAR(right.right, far.width - 20 - box.w / 20, 1.01);
  }
}

TEST(EntranceUnderline, EdgeCases) {
  // From the left the first character and its line start wholly outside.
  Scene left;
  left.direction = TextDirection::Left;
  const TestFrame blank(left.width, left.height);
  EXPECT_TRUE(Drawn(kUnderline, kCaption, 0, left).SameAs(blank));
  EXPECT_FALSE(Drawn(kUnderline, kCaption, kDur / 2, left).SameAs(blank));

  // A single character shows alone for the whole phase.
  const TestFrame one = Drawn(kUnderline, u"Q", 0);
  EXPECT_FALSE(one.SameAs(blank));
  EXPECT_TRUE(Drawn(kUnderline, u"Q", kDur / 2).SameAs(one));
  EXPECT_TRUE(Drawn(kUnderline, u"Q", kDur).SameAs(one));

  // Text and line keep the font colour's own alpha.
  Scene clear;
  clear.fill = 0;
  clear.color = 0x80FFFFFFu;
  EXPECT_EQ(MaxAlpha(Drawn(kUnderline, kCaption, kDur, clear)), 0x80);
}

}  // namespace
