// The flat exports as a host sees them: start-up and shutdown, the
// catalogues and the bare-context calls with their null-handle results.
#include <gtest/gtest.h>

#include <string>

#include "QVTextEffect.h"
#include "library.h"

namespace {

// Null becomes the visible text "(null)", because building a std::u16string from a null pointer is
// undefined; a missing name then fails the comparison and shows up in the message.
std::u16string Text(const WCHAR* s) { return s ? std::u16string(s) : u"(null)"; }

TEST(TextEffectExports, StartUpStartsStylesOnceAndKeepsTheContext) {
  ASSERT_EQ(OrvoInitializeTextEffect(), 1);
  CDirect3DContext* const first = TextEffectDirect3DContext();
  ASSERT_NE(first, nullptr);
  // Kept for the comparisons below: neither the repeated start-up nor the one after a shutdown may
  // raise this count.
  const int starts = TextEffectStyleStarts();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(OrvoInitializeTextEffect(), 1);
  EXPECT_EQ(TextEffectDirect3DContext(), first);
  EXPECT_EQ(TextEffectStyleStarts(), starts);

  OrvoDeinitializeTextEffect();
  // Two start-ups came before this single shutdown and the context is already gone, so start-ups
  // are not counted against shutdowns.
  EXPECT_EQ(TextEffectDirect3DContext(), nullptr);
  OrvoDeinitializeTextEffect();  // twice is harmless
  // A later start-up makes the context again, but never restarts the styles.
  EXPECT_EQ(OrvoInitializeTextEffect(), 1);
  // Checked only for not being null: a new context may land at the old address, so comparing it
  // with first would prove nothing.
  EXPECT_NE(TextEffectDirect3DContext(), nullptr);
  EXPECT_EQ(TextEffectStyleStarts(), starts);
  OrvoDeinitializeTextEffect();
}

TEST(TextEffectExports, CataloguesByPositionAndById) {
  EXPECT_EQ(OrvoGetEntranceEffectCount(), 45);
  EXPECT_EQ(OrvoGetRemainEffectCount(), 32);
  EXPECT_EQ(OrvoGetExitEffectCount(), 56);
  // Position and id are separate numbers: exit position 45 carries id 100, and the remain ids skip
  // 10, so position 10 there carries id 11.
  EXPECT_EQ(OrvoGetExitEffectID(45), 100);
  EXPECT_EQ(Text(OrvoGetExitEffectNameByID(100)), u"Shear");
  EXPECT_EQ(Text(OrvoGetExitEffectName(45)), u"Shear");
  EXPECT_EQ(OrvoGetRemainEffectNameByID(10), nullptr);
  EXPECT_EQ(Text(OrvoGetEntranceEffectName(44)), u"Underline");
  EXPECT_EQ(Text(OrvoGetEntranceEffectNameByID(44)), u"Underline");
  EXPECT_EQ(OrvoGetRemainEffectID(10), 11);
  EXPECT_EQ(Text(OrvoGetRemainEffectName(31)), u"Fade");

  // Out of range, each family the same way.
  struct Family {
    int (*count)();
    const WCHAR* (*name)(int);
    int (*id)(int);
    const WCHAR* (*byId)(int);
  };
  const Family families[] = {
      {OrvoGetEntranceEffectCount, OrvoGetEntranceEffectName, OrvoGetEntranceEffectID, OrvoGetEntranceEffectNameByID},
      {OrvoGetRemainEffectCount, OrvoGetRemainEffectName, OrvoGetRemainEffectID, OrvoGetRemainEffectNameByID},
      {OrvoGetExitEffectCount, OrvoGetExitEffectName, OrvoGetExitEffectID, OrvoGetExitEffectNameByID},
  };
  for (const Family& f : families) {
    EXPECT_EQ(f.name(-1), nullptr);
    // The count is the first position past the end, for example 45 for the entrance family, whose
    // last valid position is 44.
    EXPECT_EQ(f.name(f.count()), nullptr);
    EXPECT_EQ(f.id(-1), 0);
    EXPECT_EQ(f.id(f.count()), 0);
    EXPECT_EQ(f.byId(-1), nullptr);
    EXPECT_EQ(f.byId(1000), nullptr);
    EXPECT_EQ(Text(f.name(0)), u"None");
  }
}

TEST(TextEffectExports, BareContextCalls) {
  EXPECT_EQ(TFCloneTextEffectContext(nullptr), nullptr);
  TFFreeTextEffectContext(nullptr);
  EXPECT_EQ(QVGetTextEffectCaptionEx(nullptr), nullptr);
  EXPECT_EQ(QVGetTextEffectSynchronousTypeEx(nullptr), SynchronousType::Truncated);
  tagOrvoFont font{};
  // A marker value: the font getter called with a null context must leave the struct as it was, so
  // 33 is still there afterwards. The same font is later stored in a real context.
  font.size = 33;
  QVSetTextEffectCaptionEx(u"x", nullptr);
  QVSetTextEffectFontEx(&font, nullptr);
  QVGetTextEffectFontEx(&font, nullptr);
  QVSetTextEffectSynchronousTypeEx(SynchronousType::Stretch, nullptr);
  QVSetTextEffectTrackStart(5, nullptr);
  EXPECT_EQ(font.size, 33);

  CTextEffectContext* context = TFMallocTextEffectContext();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(Text(QVGetTextEffectCaptionEx(context)), u"Input Text");
  QVSetTextEffectCaptionEx(u"Hello", context);
  // A null caption or font is ignored, not stored as empty; the clone's "Hello" and size 33 below
  // depend on that.
  QVSetTextEffectCaptionEx(nullptr, context);
  QVSetTextEffectFontEx(&font, context);
  QVSetTextEffectFontEx(nullptr, context);
  QVSetTextEffectSynchronousTypeEx(SynchronousType::Stretch, context);
  QVSetTextEffectTrackStart(12345, context);
  QVGetTextEffectFontEx(nullptr, context);

  CTextEffectContext* clone = TFCloneTextEffectContext(context);
  ASSERT_NE(clone, nullptr);
  // The source is freed before the clone is read, so the clone has to hold its own caption and
  // settings, and each of the two needs its own free.
  TFFreeTextEffectContext(context);
  EXPECT_EQ(Text(QVGetTextEffectCaptionEx(clone)), u"Hello");
  tagOrvoFont out{};
  QVGetTextEffectFontEx(&out, clone);
  EXPECT_EQ(out.size, 33);
  EXPECT_EQ(QVGetTextEffectSynchronousTypeEx(clone), SynchronousType::Stretch);
  EXPECT_EQ(clone->GetTrackStart(), 12345);
  TFFreeTextEffectContext(clone);
}

}  // namespace
