#pragma once
// The text effect template editor: one caption context edited in full
// (caption, font, opacity, synchronous type, and the entrance, remain and
// exit phases) over a looping live preview, with the template list to
// apply, save and delete templates.
#include <QFont>
#include <QGroupBox>
#include <QListWidget>
#include <functional>

#include "EffectParts.h"

class CTextEffectContext;
class CTextEffectInstance;

class TfrmEffectTemplateCustomize : public TSkinForm {
 public:
  // The dialog edits context in place and never frees it.
  TfrmEffectTemplateCustomize(QWidget* owner, CTextEffectContext* context);
  ~TfrmEffectTemplateCustomize() override;

  CTextEffectInstance* Preview() const { return preview_; }
  // Chooses the caption font (the font dialog unless a test sets it).
  std::function<bool(QFont& font)> chooseFont;

  // The controls of one phase: entrance 0, remain 1, exit 2.
  struct Phase {
    QGroupBox* box;
    QComboBox *cmbName, *cmbDirection, *cmbHPosition, *cmbVPosition;
    TSpinEdit *seDuration, *seHPosition, *seVPosition;
  };
  Phase phases[3];

  TitleBar title;
  QWidget* pnlTextEffectTemplatePreview;
  TMemo* mmCaption;
  TPictureButton* btnFont;
  QComboBox* cmbSynchronousType;
  TOrvoTrackBar* tbTransparent;
  QListWidget* lbTextEffectList;
  TPictureButton *btnSaveAs, *btnDelete, *btnApply, *btnCancle;

  // The list's click (mouse clicks on an item run it).
  void TemplateClick();

 protected:
  void FormShow() override;

 private:
  void BuildPhase(int p, const QString& name, int x);
  void LoadControls();
  void FillTemplateList();
  void ChooseFont();
  void SaveAs();
  void DeleteTemplate();
  bool Loading() const { return loading_ > 0; }

  CTextEffectContext* context_;
  CTextEffectInstance* preview_ = nullptr;
  int loading_ = 0;
};

// Durations of the phase spin edits: 100-ns units and milliseconds, in
// integer arithmetic.
inline int64_t MillisecondsOf(int64_t units) { return units * 1000 / 10000000; }
inline int64_t UnitsOfMilliseconds(int64_t ms) { return ms * 10000000 / 1000; }
