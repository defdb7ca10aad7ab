// A contact sheet of every built effect at five points of its phase, for a
// human look: captions should move, fade and type as their names say.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue.h"
#include "gdiplus/gdiplus.h"
#include "text_canvas.h"
#include "win32/wstring.h"

namespace {

constexpr int kCellW = 240, kCellH = 64, kLabelW = 250, kGap = 4;
constexpr int64_t kDur = 1000;
const float kProgress[] = {0, 0.25f, 0.5f, 0.75f, 1};

// The build folder's contact-sheets/ unless QV_CONTACT_SHEETS names another.
std::filesystem::path SheetFolder() {
  const char* dir = std::getenv("QV_CONTACT_SHEETS");
  return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path(QV_CONTACT_SHEET_DIR);
}

struct Row {
  TextEffectPhase phase;
  int position;
  TextDirection direction = TextDirection::Left;
  TextPosition h = TextPosition::Center, v = TextPosition::Center;
};

// One row a caption, each at five points of its phase, labelled.
void WriteSheet(const std::vector<Row>& rows, const char* file) {
  ASSERT_FALSE(rows.empty());
  const int width = kLabelW + 5 * (kCellW + kGap);
  const int height = static_cast<int>(rows.size()) * (kCellH + kGap) + kGap;
  texttest::TestFrame sheet(width, height, 0xFF303030u);
  Gdiplus::Bitmap sheetBitmap(width, height, sheet.frame().pitch, Gdiplus::PixelFormat32bppARGB, sheet.frame().bits);
  Gdiplus::Graphics g(&sheetBitmap);
  const Gdiplus::Font labelFont(u"DejaVu Sans", 10, Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
  const Gdiplus::SolidBrush labelBrush(Gdiplus::Color(0xFFFFFFFFu));
  const char16_t* phaseNames[] = {u"entrance", u"remain", u"exit"};

  for (size_t r = 0; r < rows.size(); ++r) {
    const CTextElementMgr& c = TextEffectCatalogue(rows[r].phase);
    const float top = kGap + static_cast<float>(r) * (kCellH + kGap);
    const std::u16string label = std::u16string(phaseNames[static_cast<int>(rows[r].phase)]) + u" " +
                                 win32::FromUtf8(std::to_string(c.GetID(rows[r].position))) + u" \"" +
                                 c.GetName(rows[r].position) + u"\"";
    ASSERT_EQ(g.DrawString(label.c_str(), -1, &labelFont, Gdiplus::PointF(6, top + kCellH / 2 - 8), &labelBrush),
              Gdiplus::Ok);
    for (int k = 0; k < 5; ++k) {
      texttest::TestFrame cell(kCellW, kCellH);
      CTextEffectBase base;
      base.SetTextEffectID(c.GetID(rows[r].position));
      base.SetTextDirection(rows[r].direction);
      base.SetAlignment(rows[r].h);
      base.SetLineAlignment(rows[r].v);
      tagOrvoFont font = texttest::MakeFont(u"Arial", 20, 0xFFFFFF40u, 1);
      ASSERT_EQ(DispatchTextEffect(c, &base, cell.frame(), u"Caption text", &font,
                                   static_cast<int64_t>(kProgress[k] * kDur), kDur),
                1);
      Gdiplus::Bitmap cellBitmap(kCellW, kCellH, cell.frame().pitch, Gdiplus::PixelFormat32bppARGB, cell.frame().bits);
      ASSERT_EQ(g.DrawImage(&cellBitmap, kLabelW + k * (kCellW + kGap), static_cast<int>(top)), Gdiplus::Ok);
    }
  }
  std::filesystem::create_directories(SheetFolder());
  const std::filesystem::path path = SheetFolder() / file;
  ASSERT_TRUE(texttest::SavePng(sheet.frame(), path));
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

TEST(ContactSheet, EveryBuiltEffectAtFiveProgressValues) {
  std::vector<Row> rows;
  for (TextEffectPhase phase : {TextEffectPhase::Entrance, TextEffectPhase::Remain, TextEffectPhase::Exit}) {
    const CTextElementMgr& c = TextEffectCatalogue(phase);
    for (int i = 0; i < c.GetCount(); ++i)
      if (c.GetRenderer(i)) rows.push_back({phase, i});
  }
  WriteSheet(rows, "texteffect-slide-zoom-push.png");
}

int ExitPosition(uint32_t id) {
  const CTextElementMgr& exits = TextEffectCatalogue(TextEffectPhase::Exit);
  for (int i = 0; i < exits.GetCount(); ++i)
    if (exits.GetID(i) == id) return i;
  return -1;
}

// The zoom and splitting exits at rest in the middle and in the far corner:
// each starts where the caption stands and keeps inside the frame (the
// dropping zoom leaves by the bottom edge).
TEST(ContactSheet, ZoomAndSplittingExitsFromTheirRestingPlace) {
  std::vector<Row> rows;
  for (uint32_t id : {15u, 16u, 17u, 47u, 45u, 48u})
    for (TextPosition at : {TextPosition::Center, TextPosition::Far})
      if (const int i = ExitPosition(id); i >= 0) rows.push_back({TextEffectPhase::Exit, i, TextDirection::None, at, at});
  ASSERT_EQ(rows.size(), 12u);
  WriteSheet(rows, "texteffect-zoom-split-exits.png");
}

// A caption resting in a sheet cell, then leaving by "Zoom Out1": the exit's
// first frame shows it where the remain phase's last frame left it, and a
// video frame later its top has only begun to drop.
TEST(ContactSheet, ZoomOut1LeavesFromWhereTheRemainPhaseLeftIt) {
  for (TextPosition at : {TextPosition::Near, TextPosition::Center, TextPosition::Far}) {
    SCOPED_TRACE(static_cast<int>(at));
    CTextEffectContext caption;
    caption.SetEffectCaption(u"Caption text");
    tagOrvoFont font = texttest::MakeFont(u"Arial", 20, 0xFFFFFF40u, 1);
    caption.SetFont(&font);
    caption.SetSynchronousType(SynchronousType::Truncated);
    caption.SetRemainHPosition(at);
    caption.SetRemainVPosition(at);
    caption.SetExitIndex(ExitPosition(47));
    caption.SetExitHPosition(at);
    caption.SetExitVPosition(at);
    auto cellAt = [&](int64_t t) {
      texttest::TestFrame cell(kCellW, kCellH);
      EXPECT_EQ(caption.DoTextEffect(cell.frame(), t, 0), 1);
      return cell;
    };
    const int64_t remainEnd = caption.GetEntranceDuration() + caption.GetRemainDuration();
    const texttest::TestFrame resting = cellAt(remainEnd);
    ASSERT_FALSE(resting.Changed().empty());
    EXPECT_TRUE(cellAt(remainEnd + 1).SameAs(resting));
    const texttest::PixelBox before = resting.Changed(), after = cellAt(remainEnd + 400000).Changed();
    EXPECT_NEAR(after.top, before.top, 3);
  }
}

}  // namespace
