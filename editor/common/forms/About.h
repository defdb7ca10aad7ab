#pragma once
// The about box of both programs: the version line and the product link.
#include <QLabel>

#include "kit/PictureButton.h"
#include "kit/SkinForm.h"

// The title of the small boxes: the title picture over the box's width and
// the bold white label, both dragging the box.
void MakeBoxTitle(TSkinForm* box, QLabel*& picture, QLabel*& label, const QString& caption);

class TfrmAbout : public TSkinForm {
 public:
  explicit TfrmAbout(QWidget* owner);

  // The address the link shows and opens.
  QString LinkAddress() const { return link_; }
  // Opens the link (the link's click); false when refused.
  bool OpenLink();

  QLabel* imgTitle;
  QLabel* lblTitle;
  TPictureButton* btnClose;
  QLabel* Img;
  QLabel* lblProduct;
  QLabel* labelName;
  QLabel* lblHomePage;
  QLabel* lblCopyright;
  TPictureButton* btnOK;

 protected:
  void FormShow() override;

 private:
  QString link_;
};
