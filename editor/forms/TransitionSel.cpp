// The transition popup.
#include "TransitionSel.h"

#include <QCloseEvent>

#include "QVTimeLine.h"
#include "QVTransition.h"

namespace {
// Two seconds as 20,000,000 makes 10,000,000 units a second, so the length counts in steps of 100
// ns.
constexpr int64_t kPreviewLength = 20000000;  // 2 s
// Preset before a selection is queried, so that an id left unfilled can be told apart from a real
// id, 0 included.
constexpr unsigned kNoId = 0xFFFFFFFFu;
}  // namespace

TfrmTransition::TfrmTransition(QWidget* owner, CTimeLineInstance* timeline)
    : TSkinForm(owner, "frmTransition"), timeline_(timeline) {
  setWindowTitle("Choose Transition");
  resize(420, 574);
  setStyleSheet("TfrmTransition { background: #e8e8e8; }");
  setAutoFillBackground(true);
  title = MakeTitleBar(this, "Transition", 420);
  title.btnMin->hide();
  title.imgTitle->setObjectName("ImgTitle");
  // Cuts every existing connection of the close button, so that its click runs Dismiss alone,
  // which stops the preview and hides the popup.
  QObject::disconnect(title.btnClose, nullptr, nullptr, nullptr);
  connect(title.btnClose, &QAbstractButton::clicked, this, [this] { Dismiss(); });
  pnlTransitionListFrame = MakePanel(this, "pnlTransitionListFrame", 10, 40, 400, 288);
  pnlTransitionListFrame->setStyleSheet("#pnlTransitionListFrame { border: 1px solid #a6a19d; }");
  pnlTransitionList = new TFocusPanel(pnlTransitionListFrame, "pnlTransitionList");
  pnlTransitionList->setGeometry(1, 1, 398, 286);
  pnlTransitionPreview = MakePanel(this, "pnlTransitionPreview", 50, 338, 320, 180);
  pnlTransitionPreview->setStyleSheet("background: #202020;");
  pnlTransitionPreview->setAutoFillBackground(true);
  btnOK = MakeButton(this, "btnOK", "ClipButton", 240, 536, "OK");
  BtnCancel = MakeButton(this, "BtnCancel", "ClipButton", 330, 536, "Cancel");
  BtnCancel->hide();
  connect(btnOK, &QAbstractButton::clicked, this, [this] {
    unsigned id = kNoId;
    OrvoGetSelectedReservedData(&id, nullptr, explorer_);
    // With nothing selected, id 0 is applied to the timeline.
    Apply(id == kNoId ? 0 : id);
  });
  connect(BtnCancel, &QAbstractButton::clicked, this, [this] { Dismiss(); });
}

TfrmTransition::~TfrmTransition() {
  // The preview is stopped before it is ended, the same order FormShow uses when it replaces one.
  OrvoStopTransition(preview_);
  OrvoEndPlayTransition(preview_);
  OrvoDestroyExplorer(explorer_);
}

void TfrmTransition::CreateExplorer() {
  explorer_ = CreateTemplateExplorer(pnlTransitionList, &ExplorerCallback, this, 80, 60);
  KEClearClip(explorer_);
  // Items are added in favorite order, so an explorer index equals a favorite index;
  // SelectTransition depends on this.
  for (int i = 0; i < OrvoGetFavoriteTransitionCount(); ++i)
    AddTemplateItem(explorer_, QVGetTransitionIconData(i), OrvoGetFavoriteTransitionName(i), nullptr,
                    unsigned(OrvoGetFavoriteTransitionID(i)), nullptr);
}

void TfrmTransition::FormShow() {
  // The list is filled once, at the first show (nothing is started while
  // the form is only built).
  if (!explorer_) CreateExplorer();
  // Each show starts a new preview. The old one is ended first because its handle is overwritten
  // below and could not be released afterwards.
  if (preview_) {
    OrvoStopTransition(preview_);
    OrvoEndPlayTransition(preview_);
  }
  // The paths are kept in named strings so that the pointers from c_str() stay valid for the whole
  // call.
  const std::u16string a = ProgramFile("A.bmp").toStdU16String(), b = ProgramFile("B.bmp").toStdU16String();
  preview_ = OrvoStartPlayTransition(win32::WidgetWindow(pnlTransitionPreview), a.c_str(), b.c_str());
}

void TfrmTransition::StopPreview() { OrvoStopTransition(preview_); }

void TfrmTransition::SelectTransition(int id) {
  const int index = QVTransitionIDToFavoriteIndex(id);
  // The old selection is cleared first, so an id that is not among the favorites, with a negative
  // index, leaves nothing selected.
  KESelectedAll(FALSE, explorer_);
  if (index >= 0) KESetSelectedIndex(index, explorer_);
}

void TfrmTransition::PlayPreview(int id) { OrvoPlayTransition(preview_, id, kPreviewLength); }

// Opens the popup for one media item with its current transition selected and playing. show() has
// to come before the last three calls, since the first show creates the explorer and the preview
// they work on.
void TfrmTransition::Offer(int index, int id) {
  SetMediaIndex(index);
  show();
  raise();
  activateWindow();
  StopPreview();
  SelectTransition(id);
  PlayPreview(id);
}

// The explorer takes a plain function, so the form travels as the user pointer given in
// CreateExplorer and is cast back here.
void QV_STDCALL TfrmTransition::ExplorerCallback(unsigned code, intptr_t param, int64_t value, void* user) {
  if (code == ExplorerSelectionChanged || code == ExplorerDoubleClick)
    static_cast<TfrmTransition*>(user)->ExplorerNotice(code, param, value);
}

// Selecting an item only previews it, while a double click applies it and closes the popup. The
// first case asks the explorer for the selected id; the second looks it up by the index in param.
void TfrmTransition::ExplorerNotice(unsigned code, intptr_t param, int64_t) {
  if (code == ExplorerSelectionChanged && param == 1) {
    unsigned id = kNoId;
    if (OrvoGetSelectedReservedData(&id, nullptr, explorer_)) PlayPreview(int(id));
  } else if (code == ExplorerDoubleClick && param >= 0) {
    unsigned id = kNoId;
    if (OrvoGetReservedData(int(param), &id, nullptr, explorer_)) Apply(id);
  }
}

void TfrmTransition::Apply(unsigned id) {
  KTSetTransitionID(mediaIndex_, id, timeline_);
  Dismiss();
}

// The popup is hidden, not destroyed, so the filled explorer is ready for the next Offer.
void TfrmTransition::Dismiss() {
  StopPreview();
  hide();
}

bool TfrmTransition::event(QEvent* e) {
  // A click outside dismisses the popup.
  if (e->type() == QEvent::WindowDeactivate && isVisible()) Dismiss();
  return TSkinForm::event(e);
}

void TfrmTransition::closeEvent(QCloseEvent* e) {
  // Closing by a way that bypasses Dismiss must stop the preview too.
  StopPreview();
  TSkinForm::closeEvent(e);
}
