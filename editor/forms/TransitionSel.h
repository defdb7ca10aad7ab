#pragma once
// The transition popup: the favourite transitions as thumbnails, the chosen
// one playing over two sample pictures, and the id written into the media
// clip it was opened for. Made once by the main window and hidden, never
// closed, between uses; every way of hiding leaves the preview stopped.
#include "EffectParts.h"
#include "kit/FocusPanel.h"

class CTimeLineInstance;
class CTransitionPreview;

class TfrmTransition : public TSkinForm {
 public:
  TfrmTransition(QWidget* owner, CTimeLineInstance* timeline = nullptr);
  ~TfrmTransition() override;

  void SetTimeLine(CTimeLineInstance* timeline) { timeline_ = timeline; }
  // The main window's calls, in this order each time it offers the dialog:
  // SetMediaIndex, show, StopPreview, SelectTransition, PlayPreview.
  void SetMediaIndex(int index) { mediaIndex_ = index; }
  void StopPreview();
  void SelectTransition(int id);
  void PlayPreview(int id);
  // All five for the clip at index whose transition is id (the caller
  // places the dialog).
  void Offer(int index, int id);

  ExplorerInstance* Explorer() const { return explorer_; }
  CTransitionPreview* Preview() const { return preview_; }
  // The explorer's notices (selection 10000, double click 10003).
  void ExplorerNotice(unsigned code, intptr_t param, int64_t value);

  TitleBar title;
  QWidget* pnlTransitionListFrame;
  TFocusPanel* pnlTransitionList;
  QWidget* pnlTransitionPreview;
  TPictureButton *btnOK, *BtnCancel;

 protected:
  void FormShow() override;
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  static void QV_STDCALL ExplorerCallback(unsigned code, intptr_t param, int64_t value, void* user);
  void CreateExplorer();
  void Apply(unsigned id);
  void Dismiss();

  CTimeLineInstance* timeline_;
  ExplorerInstance* explorer_ = nullptr;
  CTransitionPreview* preview_ = nullptr;
  int mediaIndex_ = -1;
};
