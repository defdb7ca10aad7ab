#pragma once
// The motion dialog: pan, zoom and rotation of one media clip, edited in a
// motion edit instance that draws a preview and a storyboard of states
// into two panels and writes every edit straight into the clip's element,
// with the motion templates in a thumbnail explorer beside it.
#include "EffectEditDialog.h"

class CMultiClipObject;

// The motion edit instance's message for the end of the preview.
constexpr UINT kMsgMotionPlayEnd = 11024;

class TfrmMotion1 : public TEffectEditDialog {
 public:
  explicit TfrmMotion1(QWidget* owner);
  ~TfrmMotion1() override;

  void SetMotionObject(CMultiClipObject* element) { element_ = element; }

  void ExplorerNotice(unsigned code, intptr_t param, int64_t value) override;
  void EditNotice(int code, double first, double second) override;

  QWidget* pnlTemplateFrame;
  TPictureButton *btnSaveAs, *btnDelete;
  QWidget *pnlStateInfo, *pnlChangeInfo;
  TSpinEdit *sePositionX, *sePositionY, *seZoom, *seRotate;
  TPictureButton* btnReset;
  QComboBox *cmbPathStyle, *cmbRotateStyle, *cmbZoomStyle, *cmbEffectStyle;
  TPictureButton* btnEditPath;

 protected:
  void FormShow() override;

 private:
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
};
