#pragma once
// The motion dialog: pan, zoom and rotation of one media clip, edited in a
// motion edit instance that draws a preview and a storyboard of states
// into two panels and writes every edit straight into the clip's element,
// with the motion templates in a thumbnail explorer beside it.
#include <QLabel>
#include <atomic>

#include "EffectParts.h"

class CMultiClipObject;

// The motion edit instance's message for the end of the preview.
constexpr UINT kMsgMotionPlayEnd = 11024;

class TfrmMotion1 : public TSkinForm {
 public:
  explicit TfrmMotion1(QWidget* owner);
  ~TfrmMotion1() override;

  void SetMotionObject(CMultiClipObject* element) { element_ = element; }
  void* Edit() const { return edit_; }
  ExplorerInstance* Explorer() const { return explorer_; }
  bool Modified() const { return modified_; }

  // The template explorer's notices (selection 10000, double click 10003).
  void ExplorerNotice(unsigned code, intptr_t param, int64_t value);
  // The edit instance's notices 101-104, on the GUI thread.
  void EditNotice(int code, double first, double second);

  TitleBar title;
  QWidget *pnlTemplateFrame, *pnlTemplate, *pnlMotion, *pnlMotionStoryBoard;
  TPictureButton *btnSaveAs, *btnDelete, *btnPlay, *btnStop, *btnOK, *btnCancel;
  QWidget *pnlStateInfo, *pnlChangeInfo;
  TSpinEdit *sePositionX, *sePositionY, *seZoom, *seRotate;
  TPictureButton* btnReset;
  QComboBox *cmbPathStyle, *cmbRotateStyle, *cmbZoomStyle, *cmbEffectStyle;
  TPictureButton* btnEditPath;
  QLabel* lblNote;

 protected:
  void FormShow() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  static void QV_STDCALL EditCallback(int code, double first, double second, void* user);
  static void QV_STDCALL ExplorerCallback(unsigned code, intptr_t param, int64_t value, void* user);
  void BuildStateRow();
  void BuildChangeRow();
  void Open();
  void LoadControls();
  void ShowRow(bool state);
  void ValueEdit(TSpinEdit* edit, BOOL(QV_STDCALL* setter)(double, void*));
  void StyleEdit(BOOL(QV_STDCALL* setter)(int, void*), int style);
  void EnableEditing(bool on);
  void Play();
  void Stop();
  void SaveAs();
  void DeleteTemplate();
  void EditPath();

  CMultiClipObject* element_ = nullptr;
  ExplorerInstance* explorer_ = nullptr;
  void* edit_ = nullptr;
  // Read by the edit instance's callback on the player's thread.
  std::atomic<bool> loaded_{false};
  bool modified_ = false;
  bool closeButton_ = false;
};
