#pragma once
// The busy window: shown modally while titles load on the title list's
// decode thread, with the name of the file loading and a percent bar. The
// decode thread drives it only through posted messages and the guarded text.
#include <QLabel>
#include <QProgressBar>

#include "kit/Guarded.h"
#include "kit/PictureButton.h"
#include "kit/SkinForm.h"

constexpr UINT kMsgLoadPercent = 1124;  // lParam: percent
constexpr UINT kMsgLoadClose = 1125;

class TfrmLoadProcess : public TSkinForm {
 public:
  explicit TfrmLoadProcess(QWidget* owner);

  // Any thread.
  void SetPercent(int percent) { Post(kMsgLoadPercent, 0, percent); }
  void SetText(const QString& text) { text_.Set(text); }
  void CloseLater() { Post(kMsgLoadClose); }

  QLabel* imgTitle;
  QLabel* lblTitle;
  QLabel* lblProcessCaption;
  QProgressBar* pbLoad;

 protected:
  void FormShow() override;

 private:
  kit::Guarded<QString> text_;
};
