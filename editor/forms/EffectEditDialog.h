#pragma once
// What the motion and styles dialogs share: an 800 x 600 form with the
// template explorer's frame, a preview with play, stop and its note, and a
// storyboard, both drawn by an edit instance that writes every edit straight
// into the clip's element; OK and Cancel; and the closing rules.
//
// OK stops the preview. Cancel stops it first (it reads the element while it
// plays) and, after a change, restores the element. The title bar's close
// button asks, after a change only, whether to apply the effect: Yes keeps
// the edits and ends with OK (so the caller sees the change), No stops the
// preview and restores the element, Cancel stays.
#include <QLabel>
#include <atomic>

#include "EffectParts.h"
#include "MotionEdit.h"

class TEffectEditDialog : public TSkinForm {
 public:
  void* Edit() const { return edit_; }
  ExplorerInstance* Explorer() const { return explorer_; }
  bool Modified() const { return modified_; }

  // The template explorer's notices (selection 10000, double click 10003).
  virtual void ExplorerNotice(unsigned code, intptr_t param, int64_t value) = 0;
  // The edit instance's notices 101-104, on the GUI thread.
  virtual void EditNotice(int code, double first, double second) = 0;

  TitleBar title;
  QWidget *pnlTemplate, *pnlMotion, *pnlMotionStoryBoard;
  TPictureButton *btnPlay, *btnStop, *btnOK, *btnCancel;
  QLabel* lblNote;

 protected:
  // restore puts the element back as the edit instance found it.
  // The end of the preview comes as playEnd, posted to the form.
  TEffectEditDialog(QWidget* owner, const QString& name, const QString& caption, const QString& frameName,
                    int frameHeight, BOOL(QV_STDCALL* restore)(void* edit), UINT playEnd);
  void closeEvent(QCloseEvent* e) override;
  // The template explorer in pnlTemplate, and the host record the edit
  // instance is opened with.
  void CreateExplorer();
  tagMotionEditHost Host();

  QWidget* templateFrame_;
  ExplorerInstance* explorer_ = nullptr;
  void* edit_ = nullptr;
  // Read by the edit instance's callback on the player's thread.
  std::atomic<bool> loaded_{false};
  bool modified_ = false;

 private:
  static void QV_STDCALL EditCallback(int code, double first, double second, void* user);
  static void QV_STDCALL ExplorerCallback(unsigned code, intptr_t param, int64_t value, void* user);
  BOOL(QV_STDCALL* restore_)(void* edit);
  UINT playEnd_;
  bool closeButton_ = false;
};
