#pragma once
// The path editor of the motion dialog: start and end point, path type and
// the Bezier control points of the chosen change. Its edits go straight
// into the motion edit instance, so it has no Cancel.
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>

#include "EffectParts.h"
#include "OrvoTypes.h"

class TfrmPathEdit : public TSkinForm {
 public:
  TfrmPathEdit(QWidget* owner, void* motionEdit);

  // The list's click (mouse clicks on an item run it).
  void ControlPointClick();

  TitleBar title;
  TSpinEdit *seStartX, *seStartY, *seEndX, *seEndY;
  QComboBox* cmbPathType;
  QGroupBox* gbControlPoints;
  QListWidget* lbControlPoint;
  TSpinEdit *seControlX, *seControlY;
  TPictureButton *btnAdd, *BtnDelete, *btnOK;

 protected:
  void FormShow() override;

 private:
  void EndPointEdit();
  void ControlEdit();
  void AddPoint();
  void DeletePoint();
  void ShowPoint(int index);
  QListWidgetItem* PointItem(int number, const OrvoPoint& p);

  void* edit_;
  bool loaded_ = false;
};

// "Control Point 2: x(0.250), y(-0.100)".
QString ControlPointText(int number, double x, double y);
