// The motion and styles dialogs' shared layout and closing.
#include "EffectEditDialog.h"

#include <QCloseEvent>

#include "kit/Prompts.h"

// Builds the fixed 800 by 600 layout the dialogs share; what differs comes in as arguments, such
// as the restore function and the message for the end of playback. The button and resize handlers
// read edit_ when they run, not here.
TEffectEditDialog::TEffectEditDialog(QWidget* owner, const QString& name, const QString& caption,
                                     const QString& frameName, int frameHeight, BOOL(QV_STDCALL* restore)(void* edit),
                                     UINT playEnd)
    : TSkinForm(owner, name), restore_(restore), playEnd_(playEnd) {
  setWindowTitle(caption);
  resize(800, 600);
  setStyleSheet("#" + name + " { background: #e8e8e8; }");
  setAutoFillBackground(true);
  title = MakeTitleBar(this, caption, 800);
  title.btnMin->setObjectName("btnMinimize");
  // The title bar's close marks itself: only that close may ask.
  QObject::disconnect(title.btnClose, nullptr, nullptr, nullptr);
  // Replaces the handler just disconnected. The flag has to be set before close(), because
  // closeEvent runs inside that call.
  connect(title.btnClose, &QAbstractButton::clicked, this, [this] {
    closeButton_ = true;
    close();
  });
  templateFrame_ = MakePanel(this, frameName, 10, 40, 300, frameHeight);
  templateFrame_->setStyleSheet("#" + frameName + " { border: 1px solid #a6a19d; }");
  // Inset by one pixel on each side, so the frame's border stays visible around it.
  pnlTemplate = MakePanel(templateFrame_, "pnlTemplate", 1, 1, 298, frameHeight - 2);
  pnlMotion = MakePanel(this, "pnlMotion", 318, 40, 472, 266);
  pnlMotion->setStyleSheet("background: #202020;");
  pnlMotion->setAutoFillBackground(true);
  btnPlay = MakeButton(this, "btnPlay", "ClipPlay", 318, 314);
  btnStop = MakeButton(this, "btnStop", "ClipStop", 352, 314);
  btnStop->setEnabled(false);
  lblNote = MakeLabel(this, "lblNote",
                      "Note: The " + caption +
                          " in the preview window may not be smooth, \n"
                          "but works fine in the created video and DVD.",
                      392, 312, 398, 34);
  lblNote->setStyleSheet("color: #5d6d7e;");
  pnlMotionStoryBoard = MakePanel(this, "pnlMotionStoryBoard", 318, 356, 472, 100);
  pnlMotionStoryBoard->setStyleSheet("background: #f6f6f6;");
  pnlMotionStoryBoard->setAutoFillBackground(true);
  btnOK = MakeButton(this, "btnOK", "ClipButton", 620, 566, "OK");
  btnCancel = MakeButton(this, "btnCancel", "ClipButton", 710, 566, "Cancel");
  // Keeps the edits as they are: playback stops, and nothing is restored.
  connect(btnOK, &QAbstractButton::clicked, this, [this] {
    OrvoStopMotion(edit_);
    SetModalResult(mrOk);
  });
  // Playback stops before the restore, so the player is not running on an effect that is being put
  // back. An unmodified effect needs no restore.
  connect(btnCancel, &QAbstractButton::clicked, this, [this] {
    OrvoStopMotion(edit_);
    if (modified_) restore_(edit_);
    SetModalResult(mrCancel);
  });
  OnResize(pnlMotionStoryBoard, [this](int w, int h) { OrvoResizeStoryBoard(w, h, edit_); });
}

void TEffectEditDialog::CreateExplorer() {
  explorer_ = CreateTemplateExplorer(pnlTemplate, &ExplorerCallback, this, 120, 90);
}

// Passes this as the user pointer, which EditCallback casts back, so the dialog must outlive the
// edit session that uses it.
tagMotionEditHost TEffectEditDialog::Host() {
  return {&EditCallback, this, win32::WidgetWindow(pnlMotion), win32::WidgetWindow(pnlMotionStoryBoard)};
}

void QV_STDCALL TEffectEditDialog::EditCallback(int code, double first, double second, void* user) {
  auto* self = static_cast<TEffectEditDialog*>(user);
  if (code == kMotionEditPlayEnd) {
    // The player's thread: read the flag and post, nothing more.
    if (self->loaded_.load()) PostMessageW(self->Handle(), self->playEnd_, 0, 0);
    return;
  }
  // Other notices are handled directly, on whichever thread made the call.
  self->EditNotice(code, first, second);
}

void QV_STDCALL TEffectEditDialog::ExplorerCallback(unsigned code, intptr_t param, int64_t value, void* user) {
  // Only the selection notices; load notices come from the decode thread.
  if (code == ExplorerSelectionChanged || code == ExplorerDoubleClick)
    static_cast<TEffectEditDialog*>(user)->ExplorerNotice(code, param, value);
}

// A close by another route skips the question and goes straight to the base class.
void TEffectEditDialog::closeEvent(QCloseEvent* e) {
  if (closeButton_) {
    // Cleared before the question, so that answering Cancel leaves no mark behind for a later
    // close by another route.
    closeButton_ = false;
    if (modified_) {
      switch (
          kit::MessageBox(this, "Do you want to apply this effect?", "Information", MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
          OrvoStopMotion(edit_);
          SetModalResult(mrOk);
          break;
        case IDNO:
          OrvoStopMotion(edit_);
          // No means the same as the Cancel button for the effect: stop, then restore.
          restore_(edit_);
          break;
        default:
          // Cancel, or dismissing the question, keeps the dialog open with its edits; returning
          // here keeps the base class from closing it.
          e->ignore();
          return;
      }
    }
  }
  TSkinForm::closeEvent(e);
}
