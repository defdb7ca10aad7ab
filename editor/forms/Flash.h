#pragma once
// The splash window shown while the editor starts: a picture and the text of
// the step under way.
#include <QLabel>

#include "kit/SkinForm.h"

class TfrmFlash : public TSkinForm {
 public:
  explicit TfrmFlash(QWidget* owner = nullptr);

  // Sets the step text and paints the window at once (the start-up runs
  // before the event loop).
  void ShowStep(const QString& text, bool repaint = true);

  QLabel* ImgFlash;
  QLabel* labelStartInfo;
  QLabel* lblProduct;
  QLabel* lblCopyright;
};
