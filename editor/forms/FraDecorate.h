#pragma once
// The decoration frame of the effect panel: the decoration picker (filters,
// photo frames and banners drawn over a sample picture), the chosen
// decoration's numbered parameters, and Add and Update onto the timeline's
// decoration track.
#include <QLabel>

#include "EffectParts.h"
#include "kit/FocusPanel.h"

class CTimeLineInstance;
class CDecorateInstance;
class CDecorateObject;

class TfraDecorate : public TKitFrame {
 public:
  explicit TfraDecorate(QWidget* parent, const QString& name = "fraDecorate1");
  ~TfraDecorate() override;

  void AttachTimeline(CTimeLineInstance* instance);
  void ReleasePicker();
  void ShowDecoration(int index);
  void EnableControls(bool enable);
  void btnAddClick();
  void btnUpdateClick();

  // Set by Add, Update and parameter edits that reach a timeline item; the
  // main window reads and clears it.
  bool Changed = false;
  int CurrentIndex() const { return current_; }
  int ParamCount() const { return paramCount_; }
  CDecorateInstance* Picker() const { return picker_; }
  // The picker's notices: 100 click, 101 double click (type, entry).
  void PickerNotice(unsigned code, int type, int index);

  TFocusPanel* pnlDecorate;
  QComboBox* cmbDecorateType;
  QLabel* labelType;
  QLabel* lblParam[4];
  TSpinEdit* seParam[4];
  TPictureButton *btnAdd, *btnUpdate;

 private:
  static constexpr int kWideWidth = 560;
  void Layout(int w, int h);
  static void QV_STDCALL PickerCallback(unsigned code, intptr_t param, int64_t value, void* user);
  void ShowParams(int type, int index);
  void ResetParams();
  void ParamEdit(int p);
  CDecorateObject* CurrentObject() const;

  CDecorateInstance* picker_ = nullptr;
  CTimeLineInstance* timeline_ = nullptr;
  int current_ = -1;
  int paramCount_ = 0;
  bool loaded_ = true;
};
