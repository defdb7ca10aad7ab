#pragma once
// The text effect frame of the effect panel: the caption templates, Add and
// Update onto the timeline's text track, live edits of the current
// caption's text, font and synchronous type, and the full template editor
// on a copy of the current caption.
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <functional>

#include "EffectParts.h"

class CTimeLineInstance;
class CTextEffectContext;

class TFraTextEffect : public TKitFrame {
 public:
  explicit TFraTextEffect(QWidget* parent, const QString& name = "FraTextEffect1");

  void AttachTimeline(CTimeLineInstance* instance);
  void ShowTextEffect(int index);
  void EnableControls(bool enable);
  void InitializeTextEffectTemplateList();
  void btnAddClick();
  void btnUpdateClick();
  void btnCustomizeTemplateClick();
  void lbTextEffectDblClick() { btnAddClick(); }

  // Set by Add, Update and a confirmed Customize; the main window reads and
  // clears it.
  bool Changed = false;
  // Cleared when Customize opens the editor, set when it ended with OK.
  bool CustomizeConfirmed = false;
  int CurrentIndex() const { return current_; }
  // Chooses the caption font (the font dialog unless a test sets it).
  std::function<bool(QFont& font)> chooseFont;

  QListWidget* lbTextEffect;
  TMemo* mmCaption;
  TPictureButton* btnFont;
  QComboBox* cmbSynchronousType;
  QLabel* labelSynchronous;
  TPictureButton *btnAdd, *btnUpdate, *btnCustomizeTemplate;

 private:
  static constexpr int kWideWidth = 560;
  void Layout(int w, int h);
  CTextEffectContext* CurrentItem() const;
  void ShowFont(const CTextEffectContext* context);
  void ChooseFont();
  void Refresh();
  bool Loading() const { return loading_ > 0; }

  CTimeLineInstance* timeline_ = nullptr;
  int current_ = -1;
  int loading_ = 0;
  uint32_t fontColor_ = 0x00FFFFFF;
};

// The caption memo's limit: what a caption context keeps.
constexpr int kCaptionChars = 1023;
