// A contact sheet of the remain members across their phase, at rest (no
// slide) so that only each member's own animation shows: sizes, fades, the
// swing, the underline, the mark running along the caption, the turns and
// the echoes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "remain_probe.h"
#include "win32/wstring.h"

namespace {

constexpr int kCellW = 260, kCellH = 90, kLabelW = 200, kColumns = 6;

// The cell's pixels into the sheet with its top-left at (left, top).
void Paste(const texttest::TestFrame& cell, const texttest::TestFrame& sheet, int left, int top) {
  for (int y = 0; y < cell.height(); ++y)
    std::memcpy(sheet.frame().bits + static_cast<size_t>(top + y) * sheet.frame().pitch + left * 4,
                cell.frame().bits + static_cast<size_t>(y) * cell.frame().pitch, static_cast<size_t>(cell.width()) * 4);
}

TEST(RemainContactSheet, RemainMembersAcrossThePhase) {
  const uint32_t ids[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15, 16, 17,
                          18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
  const CTextElementMgr& remain = TextEffectCatalogue(TextEffectPhase::Remain);
  const int rows = static_cast<int>(std::size(ids));
  texttest::TestFrame sheet(kLabelW + kColumns * kCellW, rows * kCellH, 0xFF303030u);
  const tagOrvoFont labelFont = texttest::MakeFont(u"DejaVu Sans", 10, 0xFFFFFFFFu);
  texteffect::TextStage labels(sheet.frame(), &labelFont);
  const Gdiplus::SolidBrush labelBrush(Gdiplus::Color(0xFFFFFFFFu));

  remaintest::Options s;
  s.h = TextPosition::Center;
  s.v = TextPosition::Near;
  s.size = 16;
  s.color = 0xFFFFFF40u;
  for (int r = 0; r < rows; ++r) {
    const std::u16string label = win32::FromUtf8(std::to_string(ids[r])) + u" \"" +
                                 remain.GetNameByID(ids[r]) + u"\"";
    labels.Draw(label.c_str(), static_cast<int>(label.size()), {6, r * kCellH + 10.0f}, labelBrush);
    for (int k = 0; k < kColumns; ++k) {
      texttest::TestFrame cell(kCellW - 4, kCellH - 4);
      CTextEffectBase base = s.Base(ids[r]);
      tagOrvoFont font = s.Font();
      ASSERT_EQ(DispatchTextEffect(remain, &base, cell.frame(), u"Caption text", &font,
                                   remaintest::kDur * k / (kColumns - 1), remaintest::kDur),
                1);
      Paste(cell, sheet, kLabelW + k * kCellW, r * kCellH + 2);
    }
  }
  ASSERT_EQ(labels.Result(), 1);
  std::filesystem::create_directories(QV_CONTACT_SHEET_DIR);
  const std::filesystem::path path = std::filesystem::path(QV_CONTACT_SHEET_DIR) / "texteffect-remain.png";
  ASSERT_TRUE(texttest::SavePng(sheet.frame(), path));
}

}  // namespace
