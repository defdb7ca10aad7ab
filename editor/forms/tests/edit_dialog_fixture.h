#pragma once
// The motion and styles dialogs' tests: one colour clip on the timeline
// whose element the dialog edits, and the dialog opened over it with its
// template list loaded.
#include <memory>

#include "EffectEditDialog.h"
#include "MultiClipObject.h"
#include "effect_fixture.h"

template <class Form>
class EditDialogTest : public EffectFormTest {
 protected:
  void SetUp() override {
    EffectFormTest::SetUp();
    AddClips(1);
    element = KTGetMediaObject(0, timeline);
    ASSERT_NE(element, nullptr);
  }
  void TearDown() override {
    form.reset();
    EffectFormTest::TearDown();
  }
  // setElement hands the element over; templates is the template count.
  Form& OpenWith(void (Form::*setElement)(CMultiClipObject*), int templates) {
    form = std::make_unique<Form>(nullptr);
    ((*form).*setElement)(element);
    form->show();
    ui.Pump();
    PumpUntil([&] { return KEGetClipCount(form->Explorer()) == templates; });
    return *form;
  }
  motiondef::CMotionEditSession* Session() { return motiondef::SessionOf(form->Edit()); }

  CMultiClipObject* element = nullptr;
  std::unique_ptr<Form> form;
};
