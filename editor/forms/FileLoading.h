#pragma once
// The loading window: a small modal box with a text and a percent bar that
// stays up while a track loads its files. Its text, percent and close
// operations may be called from any thread (they post to the window).
#include <QLabel>
#include <QProgressBar>
#include <atomic>

#include "kit/Guarded.h"
#include "kit/SkinForm.h"

constexpr UINT kMsgLoadingPercent = 2024;
constexpr UINT kMsgLoadingClose = 2025;

class TfrmFileLoading : public TSkinForm {
 public:
  explicit TfrmFileLoading(QWidget* owner);

  // Any thread.
  void SetText(const QString& text) { text_.Set(text); }
  void SetPercent(int percent) { Post(kMsgLoadingPercent, static_cast<WPARAM>(percent), 0); }
  void Close() { Post(kMsgLoadingClose, 0, 0); }

  // GUI thread. Arm before starting a load whose end will call Close: only
  // closes that arrive while armed end the window, so a close left over from
  // a load nobody waited for cannot cut the next wait short.
  void Arm();
  bool Armed() const { return armed_.load(); }
  // Shows the window modally with text and percent 0 until the armed load
  // reports its end; returns at once when it already has.
  int ShowLoading(const QString& text);

  QLabel* imgTitle;
  QLabel* lblTitle;
  QLabel* lblProgress;
  QProgressBar* pbFileLoad;

 protected:
  void FormShow() override;

 private:
  kit::Guarded<QString> text_;
  std::atomic<bool> armed_{false};
};
