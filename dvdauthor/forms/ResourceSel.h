#pragma once
// The resource picker: one list of the menu resource library (backgrounds,
// title frames, buttons), with import and delete of the user's own
// pictures and the picture area of title frames.
#include <QLabel>
#include <QSpinBox>

#include "kit/PictureButton.h"
#include "kit/SkinForm.h"
#include "win32/wintypes.h"

struct ExplorerInstance;

class TfrmResourceSel : public TSkinForm {
 public:
  TfrmResourceSel(QWidget* owner, unsigned kind);
  ~TfrmResourceSel() override;

  unsigned Kind() const { return kind_; }
  ExplorerInstance* Explorer() const { return explorer_; }
  // The reserved id of the selected item (what the page's setters take);
  // -1 without a selection.
  int SelectedID() const;

  // The explorer's notices (selection, double click); public for the
  // explorer's callback.
  void ExplorerNotice(unsigned code, intptr_t param, int64_t value);

  void Import();
  void DeleteSelected();
  void SetFrameArea();
  void Confirm();

  QLabel* imgTitle;
  QLabel* lblTitle;
  TPictureButton* btnClose;
  QLabel* lblResTitle;
  QWidget* pnlResExplorer;
  QLabel *lblX, *lblY, *lblW, *lblH;
  QSpinBox *seX, *seY, *seW, *seH;
  TPictureButton* btnSet;
  QLabel* imgBorder1;
  TPictureButton* btnImport;
  TPictureButton* btnDel;
  TPictureButton* btnOK;
  TPictureButton* btnCancel;

 protected:
  void FormShow() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void EnableAreaEditor(bool on);
  void LoadFrameArea(int id);
  // The picture of frame index beside the area's numbers; none below 0.
  void ShowFramePicture(int index);

  unsigned kind_;
  ExplorerInstance* explorer_ = nullptr;
  bool loadingArea_ = false;
};
