// The main window on a 1280 x 1024 screen (the test program's offscreen
// screen is set to that size).
#include <QScreen>

#include "pavonex_fixture.h"

namespace {

TEST_F(PavonexTest, AtFullSizeThePreviewAndItsControlsSitWhereTheLayoutPutsThem) {
  auto* w = Show();
  ASSERT_EQ(w->screen()->availableGeometry().size(), QSize(1280, 1024));
  ASSERT_EQ(w->size(), QSize(1280, 1024));
  EXPECT_EQ(w->pnlEffect->width(), 7);
  EXPECT_EQ(w->ImgPlayOuter->pos(), QPoint(336, 214));
  EXPECT_EQ(w->pnlPreview->pos(), QPoint(336, 214));
  EXPECT_EQ(w->btnPlay->pos(), QPoint(344, 553));
  EXPECT_EQ(w->btnStop->pos(), QPoint(379, 558));
  EXPECT_EQ(w->tbProgress->pos(), QPoint(412, 563));
  AddPictures({Picture("pics/a.png"), Picture("pics/b.png", 0xFFC03020), Picture("pics/c.png", 0xFF20A040)});
  w->btnSize->click();
  ui.Pump();
  kit::testing::SaveGrab(w, "pavonex-1280x1024");
}

}  // namespace
