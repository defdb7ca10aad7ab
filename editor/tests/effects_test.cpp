// The main window's effect buttons, transition popup and effect panel reach
// the effect forms.
#include <gtest/gtest.h>

#include "FraDecorate.h"
#include "FraTextEffect.h"
#include "Motion1.h"
#include "QVTextEffect.h"
#include "Styles1.h"
#include "TimeLineDoc.h"
#include "TransitionSel.h"
#include "pavonex_fixture.h"

namespace {

using EffectsWiringTest = PavonexTest;

// Follows one selected picture through the motion and style buttons, the transition chooser and
// the effect panel. The two buttons open modal forms, which a hook must answer, while the chooser
// lets its call return and is clicked directly.
TEST_F(EffectsWiringTest, MotionStylesTransitionAndFramesOpenTheEffectForms) {
  TfrmPavonex* w = Show();
  AddPictures({Picture("a.png")});
  CTimeLineInstance* tl = w->GetTimeLineInstance();
  KTGetTimelineDoc(tl)->SetElementSelected(0, true, ListMedia);
  // The position is packed with x = 40 from bit 48 up and y = 0 below it.
  w->HandleTimeLineEvent(2013, static_cast<intptr_t>(MakeTimeLineElementRef(0, ListMedia)), (int64_t(40) << 48));

  QString opened;
  // Installed before the click, because the click does not return until the modal form closes. The
  // hook notes the form's name and presses the button that closes it.
  kit::testing::OnNextModal([&](TSkinForm* f) {
    opened = f->objectName();
    static_cast<TfrmMotion1*>(f)->btnOK->click();
  });
  w->btnMotion->click();
  EXPECT_EQ(opened, "frmMotion1");
  kit::testing::OnNextModal([&](TSkinForm* f) {
    opened = f->objectName();
    static_cast<TfrmStyles1*>(f)->btnCancel->click();
  });
  w->btnStyles->click();
  EXPECT_EQ(opened, "frmStyles1");

  w->ShowTransitionChooser(0, 0, 20, 20);
  auto* chooser = static_cast<TfrmTransition*>(w->findChild<QWidget*>("frmTransition"));
  ASSERT_NE(chooser, nullptr);
  EXPECT_TRUE(chooser->isVisible());
  chooser->btnOK->click();
  EXPECT_FALSE(chooser->isVisible());

  auto* text = w->findChild<TFraTextEffect*>("FraTextEffect1");
  auto* decorate = w->findChild<TfraDecorate*>("fraDecorate1");
  ASSERT_NE(text, nullptr);
  ASSERT_NE(decorate, nullptr);
  EXPECT_NE(decorate->Picker(), nullptr);
  // The panel must list exactly as many text effects as the library reports.
  EXPECT_EQ(text->lbTextEffect->count(), OrvoGetTextEffectCount());
}

}  // namespace
