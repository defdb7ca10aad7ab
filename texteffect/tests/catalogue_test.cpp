// The three catalogues walked row by row: ids, names and gaps, what every
// row's renderer does with nothing to draw, and the registrations.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "catalogue.h"
#include "text_canvas.h"

namespace {

// Checks the entrance, remain and exit catalogues against fixed counts, ids and names, then runs
// their rows through DispatchTextEffect and compares the frame before and after. A row can be
// addressed by position or by id, and the two differ where an id is skipped or stands out of
// order. The drawing tests put a row's id into a CTextEffectBase, let the dispatcher find the
// renderer for it in the catalogue, and judge the outcome by the return value, 1 or 0, together
// with changed or unchanged pixels.
constexpr int64_t kSecond = 10000000;
const TextEffectPhase kPhases[] = {TextEffectPhase::Entrance, TextEffectPhase::Remain, TextEffectPhase::Exit};

TEST(TextEffectCatalogue, RowsIdsAndNames) {
  const CTextElementMgr& entrance = TextEffectCatalogue(TextEffectPhase::Entrance);
  const CTextElementMgr& remain = TextEffectCatalogue(TextEffectPhase::Remain);
  const CTextElementMgr& exit = TextEffectCatalogue(TextEffectPhase::Exit);
  // ASSERT ends the test on a wrong count, because the loops and fixed positions below rely on
  // these numbers.
  ASSERT_EQ(entrance.GetCount(), 45);
  ASSERT_EQ(remain.GetCount(), 32);
  ASSERT_EQ(exit.GetCount(), 56);

  for (int i = 0; i < 45; ++i) EXPECT_EQ(entrance.GetID(i), static_cast<uint32_t>(i));
  // Id 10 has no row, so from position 10 on the id is one more than the position: position 10
  // holds id 11, position 31 holds id 32.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(remain.GetID(i), static_cast<uint32_t>(i < 10 ? i : i + 1));
  // Positions 45 and 46 are left to the checks below, as they hold ids 100 and 45. From position
  // 47 on id and position agree again, which leaves id 46 without a row.
  for (int i = 0; i < 56; ++i)
    if (i != 45 && i != 46) {
      EXPECT_EQ(exit.GetID(i), static_cast<uint32_t>(i));
    }

  EXPECT_EQ(std::u16string(entrance.GetName(44)), u"Underline");
  EXPECT_EQ(std::u16string(remain.GetName(10)), u"spin back");
  EXPECT_EQ(std::u16string(remain.GetName(31)), u"Fade");
  EXPECT_EQ(exit.GetID(45), 100u);
  EXPECT_EQ(std::u16string(exit.GetName(45)), u"Shear");
  EXPECT_EQ(exit.GetID(46), 45u);
  EXPECT_EQ(std::u16string(exit.GetName(46)), u"falling off");
  EXPECT_EQ(std::u16string(exit.GetName(55)), u"Spin");
  EXPECT_EQ(std::u16string(exit.GetNameByID(100)), u"Shear");
  EXPECT_EQ(exit.FindPosition(100), 45);

  EXPECT_EQ(remain.FindPosition(10), -1);
  EXPECT_EQ(remain.GetNameByID(10), nullptr);
  EXPECT_EQ(exit.FindPosition(46), -1);
  for (const CTextElementMgr* c : {&entrance, &remain, &exit}) {
    EXPECT_EQ(c->GetName(-1), nullptr);
    EXPECT_EQ(c->GetName(c->GetCount()), nullptr);
    // Past the end the id is 0, which is also the id of "None" in the first row, so only the null
    // name tells the two apart.
    EXPECT_EQ(c->GetID(c->GetCount()), 0u);
    EXPECT_EQ(std::u16string(c->GetName(0)), u"None");
    std::set<uint32_t> ids;
    for (int i = 0; i < c->GetCount(); ++i) {
      EXPECT_TRUE(ids.insert(c->GetID(i)).second) << "id repeated at " << i;
      EXPECT_NE(std::u16string(c->GetName(i)), u"");
    }
  }
}

TEST(TextEffectCatalogue, EveryRegistrationNamesOneRowOnce) {
  // The same id occurs in several phases, so the key pairs it with the phase; id 0 can be
  // registered once for each catalogue.
  std::set<std::pair<int, uint32_t>> seen;
  for (const TextEffectFamily* f = TextEffectFamily::First(); f; f = f->next()) {
    for (size_t i = 0; i < f->count(); ++i) {
      const TextEffectRegistration& r = f->rows()[i];
      EXPECT_GE(TextEffectCatalogue(r.phase).FindPosition(r.id), 0) << r.id;
      EXPECT_NE(r.renderer, nullptr);
      EXPECT_TRUE(seen.insert({static_cast<int>(r.phase), r.id}).second) << "registered twice: " << r.id;
    }
  }
  // At least the first families: None, slide/fade/typewriter, zoom/bounce/
  // push (each further family checks its own rows).
  EXPECT_GE(seen.size(), 3u + 7u + 8u);
}

// Every row: an empty caption draws nothing; a row with a renderer reports
// success, a row whose family is not built yet dispatches to 0.
TEST(TextEffectCatalogue, EmptyCaptionLeavesTheFrameAlone) {
  const tagOrvoFont font = texttest::MakeFont(u"Arial", 14, 0xFF000000u);
  int rows = 0;
  for (TextEffectPhase phase : kPhases) {
    const CTextElementMgr& c = TextEffectCatalogue(phase);
    for (int i = 0; i < c.GetCount(); ++i, ++rows) {
      SCOPED_TRACE(std::to_string(static_cast<int>(phase)) + "/" + std::to_string(c.GetID(i)));
      CTextEffectBase base;
      base.SetTextEffectID(c.GetID(i));
      tagOrvoFont f = font;
      // A position without a renderer is a valid row, so it is expected to return 0 here rather
      // than being skipped.
      const int expected = c.GetRenderer(i) ? 1 : 0;
      // The casts give the empty and the null caption one common type; a braced list of an array
      // and nullptr would not compile in a range-for.
      for (const char16_t* caption : {static_cast<const char16_t*>(u""), static_cast<const char16_t*>(nullptr)}) {
        texttest::TestFrame frame(64, 32);
        const texttest::TestFrame before(frame);
        EXPECT_EQ(DispatchTextEffect(c, &base, frame.frame(), caption, &f, kSecond / 2, kSecond), expected);
        EXPECT_TRUE(frame.SameAs(before));
      }
    }
  }
  // 45 + 32 + 56 rows, so no catalogue was skipped or cut short.
  EXPECT_EQ(rows, 133);
}

// Every built row renders at both ends of its phase; at dur 0 only "None"
// draws, the rest draw nothing and succeed.
TEST(TextEffectCatalogue, BuiltRowsDrawAtTheirEndpoints) {
  const tagOrvoFont font = texttest::MakeFont(u"Arial", 18, 0xFFFFFFFFu);
  for (TextEffectPhase phase : kPhases) {
    const CTextElementMgr& c = TextEffectCatalogue(phase);
    for (int i = 0; i < c.GetCount(); ++i) {
      if (!c.GetRenderer(i)) continue;
      SCOPED_TRACE(std::to_string(static_cast<int>(phase)) + "/" + std::to_string(c.GetID(i)));
      // One base serves all the calls for a row, so anything a renderer stores in it carries over
      // to the next call.
      CTextEffectBase base;
      base.SetTextEffectID(c.GetID(i));
      base.SetAlignment(TextPosition::Center);
      base.SetLineAlignment(TextPosition::Center);
      // Entrances show at their end, exits at their start; a blinking
      // member within three calls of each.
      bool shown = false;
      for (int64_t t : {int64_t(0), kSecond, int64_t(0), kSecond, int64_t(0), kSecond}) {
        // Font and frame start afresh for each call, so a changed pixel can only come from this
        // call.
        tagOrvoFont f = font;
        texttest::TestFrame frame(200, 80);
        const texttest::TestFrame before(frame);
        EXPECT_EQ(DispatchTextEffect(c, &base, frame.frame(), u"Caption", &f, t, kSecond), 1);
        shown = shown || !frame.SameAs(before);
      }
      EXPECT_TRUE(shown);
      tagOrvoFont f = font;
      texttest::TestFrame frame(200, 80);
      const texttest::TestFrame before(frame);
      EXPECT_EQ(DispatchTextEffect(c, &base, frame.frame(), u"Caption", &f, 0, 0), 1);
      // Equality covers both cases at once: id 0 must change the frame, and every other id must
      // leave it as it was.
      EXPECT_EQ(frame.SameAs(before), c.GetID(i) != 0);
    }
  }
}

TEST(TextEffectCatalogue, MissingRowsDispatchToNothing) {
  tagOrvoFont font = texttest::MakeFont(u"Arial", 14, 0xFF000000u);
  // Both ids are gaps in their catalogue. The caption drawn below is not empty, so an unchanged
  // frame comes from the missing row and not from a lack of text.
  const std::pair<TextEffectPhase, uint32_t> missing[] = {{TextEffectPhase::Remain, 10}, {TextEffectPhase::Exit, 46}};
  for (const auto& [phase, id] : missing) {
    CTextEffectBase base;
    base.SetTextEffectID(id);
    texttest::TestFrame frame(64, 32);
    const texttest::TestFrame before(frame);
    EXPECT_EQ(DispatchTextEffect(TextEffectCatalogue(phase), &base, frame.frame(), u"Text", &font, 0, kSecond), 0);
    EXPECT_TRUE(frame.SameAs(before));
  }
}

}  // namespace
