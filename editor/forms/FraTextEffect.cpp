// The text effect frame.
#include "FraTextEffect.h"

#include <QFontDialog>
#include <algorithm>

#include "EffectTemplateCustomize.h"
#include "QVTextEffect.h"
#include "QVTimeLine.h"
#include "kit/Bindings.h"

namespace {
constexpr ListType kTextTrack = ListText;
const QString kDefaultCaption = "Input Text";

// Fills a new caption from a template, its synchronous type included. The
// copy onto a bare context keeps the context's own synchronous type (Update
// relies on that and then sets the combo box's), so a new caption is filled
// the way a preview instance takes a template, through one over the context.
void FillFromTemplate(unsigned id, CTextEffectContext* context) {
  CTextEffectInstance* over = QVInitTextEffectInstance(nullptr, context, nullptr);
  if (!over) {
    QVCopyFromEffectTemplateEx(id, context);
    return;
  }
  QVCopyFromEffectTemplateExEx(id, over);
  QVDeinitTextEffectInstance(over);  // the context stays the caller's
}
}  // namespace

TFraTextEffect::TFraTextEffect(QWidget* parent, const QString& name) : TKitFrame(parent, name) {
  resize(kWideWidth, 330);
  lbTextEffect = new QListWidget(this);
  lbTextEffect->setObjectName("lbTextEffect");
  lbTextEffect->setGeometry(0, 0, 220, 330);
  mmCaption = new TMemo(this, "mmCaption", kCaptionChars);
  mmCaption->setGeometry(232, 0, 328, 150);
  mmCaption->SetText(kDefaultCaption);
  btnFont = MakeButton(this, "btnFont", "ClipButton", 232, 160, "Font...");
  labelSynchronous = MakeLabel(this, "labelSynchronous", "Synchronous Type:", 232, 200, 120);
  cmbSynchronousType = MakeCombo(this, "cmbSynchronousType", {"Truncated", "Loop", "Stretch"}, 356, 198, 120);
  cmbSynchronousType->setCurrentIndex(1);
  btnAdd = MakeButton(this, "btnAdd", "ClipButton", 232, 296, "Add");
  btnUpdate = MakeButton(this, "btnUpdate", "ClipButton", 318, 296, "Update");
  btnCustomizeTemplate = MakeButton(this, "btnCustomizeTemplate", "ClipButton", 404, 296, "Customize...");
  btnCustomizeTemplate->setGeometry(404, 296, 110, 26);
  OnResize(this, [this](int w, int h) { Layout(w, h); });

  connect(btnAdd, &QAbstractButton::clicked, this, [this] { btnAddClick(); });
  connect(btnUpdate, &QAbstractButton::clicked, this, [this] { btnUpdateClick(); });
  connect(btnCustomizeTemplate, &QAbstractButton::clicked, this, [this] { btnCustomizeTemplateClick(); });
  connect(lbTextEffect, &QListWidget::itemDoubleClicked, this, [this] { lbTextEffectDblClick(); });
  connect(btnFont, &QAbstractButton::clicked, this, [this] { ChooseFont(); });
  mmCaption->OnChange = [this] {
    if (Loading()) return;
    if (CTextEffectContext* item = CurrentItem()) {
      const std::u16string text = mmCaption->Text().toStdU16String();
      QVSetTextEffectCaptionEx(text.c_str(), item);
      Refresh();
    }
  };
  connect(cmbSynchronousType, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (Loading() || i < 0) return;
    if (CTextEffectContext* item = CurrentItem()) {
      QVSetTextEffectSynchronousTypeEx(SynchronousType(i), item);
      Refresh();
    }
  });
  chooseFont = [this](QFont& font) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, font, this, "Font");
    if (ok) font = f;
    return ok;
  };
}

// At its full width the frame puts the template list beside the caption's
// controls; in the main window's narrow effect panel they go below the
// list, so that every control stays inside the panel.
void TFraTextEffect::Layout(int w, int h) {
  if (w >= kWideWidth) {
    lbTextEffect->setGeometry(0, 0, 220, h);
    return;
  }
  // The rows under the caption keep their height; in a short panel the
  // caption gives up height before the list goes below a few rows.
  const int rows = 6 + 6 + 26 + 6 + 24 + 6 + 26, minList = 60;
  const int memoHeight = std::clamp(h - rows - minList, 40, 80);
  const int listHeight = std::max(minList, h - rows - memoHeight);
  lbTextEffect->setGeometry(0, 0, w, listHeight);
  int y = listHeight + 6;
  mmCaption->setGeometry(0, y, w, memoHeight);
  y += memoHeight + 6;
  btnFont->setGeometry(0, y, 80, 26);
  btnCustomizeTemplate->setGeometry(std::max(86, w - 110), y, std::min(110, w - 86), 26);
  y += 32;
  labelSynchronous->setGeometry(0, y + 3, 118, 18);
  cmbSynchronousType->setGeometry(122, y, std::max(60, w - 122), 24);
  y += 30;
  btnAdd->setGeometry(0, y, 80, 26);
  btnUpdate->setGeometry(86, y, 80, 26);
}

void TFraTextEffect::AttachTimeline(CTimeLineInstance* instance) {
  Changed = false;
  InitializeTextEffectTemplateList();
  timeline_ = instance;
  current_ = -1;
}

void TFraTextEffect::InitializeTextEffectTemplateList() {
  lbTextEffect->clear();
  for (int i = 0; i < OrvoGetTextEffectCount(); ++i) {
    const WCHAR* name = OrvoGetTextEffectName(i);
    lbTextEffect->addItem(name ? QString::fromUtf16(name) : QString());
  }
}

CTextEffectContext* TFraTextEffect::CurrentItem() const {
  // Tracks add on their loading thread: an index just returned may have no
  // item yet, and then only the frame's own controls change.
  return current_ >= 0 ? KTGetTextEffect(current_, timeline_) : nullptr;
}

void TFraTextEffect::Refresh() { KTUpdateObject(current_, kTextTrack, timeline_); }

void TFraTextEffect::ShowFont(const CTextEffectContext* context) {
  tagOrvoFont record{};
  QVGetTextEffectFontEx(&record, const_cast<CTextEffectContext*>(context));
  QFont font;
  RecordToFont(record, font, fontColor_);
  mmCaption->setFont(font);
}

void TFraTextEffect::ShowTextEffect(int index) {
  current_ = index;
  LoadGuard g(loading_);
  if (index < 0) {
    mmCaption->SetText(kDefaultCaption);
    return;
  }
  CTextEffectContext* item = CurrentItem();
  if (!item) return;
  const WCHAR* caption = QVGetTextEffectCaptionEx(item);
  mmCaption->SetText(caption ? QString::fromUtf16(caption) : QString());
  ShowFont(item);
  cmbSynchronousType->setCurrentIndex(int(QVGetTextEffectSynchronousTypeEx(item)));
}

void TFraTextEffect::EnableControls(bool enable) {
  for (QWidget* w : std::initializer_list<QWidget*>{btnFont, btnAdd, btnUpdate, btnCustomizeTemplate, mmCaption,
                                                    cmbSynchronousType, labelSynchronous, lbTextEffect})
    w->setEnabled(enable);
}

void TFraTextEffect::btnAddClick() {
  const int t = FirstRowOfSelection(lbTextEffect);
  if (t < 0) return;
  CTextEffectContext* context = TFMallocTextEffectContext();
  if (!context) return;
  Changed = true;
  FillFromTemplate(OrvoGetTextEffectID(t), context);
  if (mmCaption->Text().isEmpty()) {
    LoadGuard g(loading_);  // the text is for the new caption, not the current one
    mmCaption->SetText(kDefaultCaption);
  }
  const tagOrvoFont font = FontToRecord(mmCaption->font(), fontColor_, 255);
  QVSetTextEffectFontEx(&font, context);
  const std::u16string text = mmCaption->Text().toStdU16String();
  QVSetTextEffectCaptionEx(text.c_str(), context);
  QVSetTextEffectTrackStart(KTGetCurPlayTime(timeline_), context);
  context->EnsureTrackLength();
  current_ = KTAddTextEffect(context, timeline_);  // the timeline keeps a copy
  TFFreeTextEffectContext(context);
  Refresh();
}

void TFraTextEffect::btnUpdateClick() {
  const int t = FirstRowOfSelection(lbTextEffect);
  CTextEffectContext* item = CurrentItem();
  if (t < 0 || !item) return;
  Changed = true;
  QVCopyFromEffectTemplateEx(OrvoGetTextEffectID(t), item);
  const std::u16string text = mmCaption->Text().toStdU16String();
  QVSetTextEffectCaptionEx(text.c_str(), item);
  const tagOrvoFont font = FontToRecord(mmCaption->font(), fontColor_, 255);
  QVSetTextEffectFontEx(&font, item);
  QVSetTextEffectSynchronousTypeEx(SynchronousType(cmbSynchronousType->currentIndex()), item);
  Refresh();
}

void TFraTextEffect::btnCustomizeTemplateClick() {
  CTextEffectContext* item = CurrentItem();
  CTextEffectContext* context = item ? TFCloneTextEffectContext(item) : nullptr;
  if (!context) context = TFMallocTextEffectContext();
  if (!context) return;
  CustomizeConfirmed = false;
  {
    TfrmEffectTemplateCustomize editor(this, context);
    if (editor.ShowModal() == mrOk) {
      Changed = true;
      if (current_ < 0 || !item) {
        QVSetTextEffectTrackStart(KTGetCurPlayTime(timeline_), context);
        context->EnsureTrackLength();
        current_ = KTAddTextEffect(context, timeline_);
      } else {
        KTUpdateTextEffect(current_, context, timeline_);
      }
      CustomizeConfirmed = true;
      LoadGuard g(loading_);
      const WCHAR* caption = QVGetTextEffectCaptionEx(context);
      mmCaption->SetText(caption ? QString::fromUtf16(caption) : QString());
      ShowFont(context);
      cmbSynchronousType->setCurrentIndex(int(QVGetTextEffectSynchronousTypeEx(context)));
      Refresh();
    }
  }
  InitializeTextEffectTemplateList();  // the editor may have saved or deleted templates
  TFFreeTextEffectContext(context);
}

void TFraTextEffect::ChooseFont() {
  CTextEffectContext* item = CurrentItem();
  QFont font = mmCaption->font();
  if (item) {
    tagOrvoFont record{};
    QVGetTextEffectFontEx(&record, item);
    RecordToFont(record, font, fontColor_);
  }
  if (chooseFont(font)) {
    if (font.pointSize() <= 20) font.setPointSize(20);
    if (item) {
      const tagOrvoFont record = FontToRecord(font, fontColor_, 255);
      QVSetTextEffectFontEx(&record, item);
    }
    mmCaption->setFont(font);
  }
  if (item) Refresh();
}
