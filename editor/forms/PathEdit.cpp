// The path editor.
#include "PathEdit.h"

#include <cmath>

#include "MotionEdit.h"

namespace {
// In thousandths like the fields it bounds, so coordinates run from -32000.0 to 32000.0.
constexpr int kPathLimit = 32000000;
int Thousandths(double v) { return int(std::lround(v * 1000)); }
}  // namespace

// Three decimals match the fields' step of one thousandth: number 2 at 0.5 and -1.25 reads
// "Control Point 2: x(0.500), y(-1.250)".
QString ControlPointText(int number, double x, double y) {
  return QString::asprintf("Control Point %d: x(%.3f), y(%.3f)", number, x, y);
}

// The edit instance belongs to the caller and must outlive this window. Each change is written to
// it at once, so OK has nothing left to store and only ends the modal loop.
TfrmPathEdit::TfrmPathEdit(QWidget* owner, void* motionEdit) : TSkinForm(owner, "frmPathEdit"), edit_(motionEdit) {
  setWindowTitle("Path Edit");
  resize(400, 384);
  setStyleSheet("TfrmPathEdit { background: #e8e8e8; }");
  setAutoFillBackground(true);
  title = MakeTitleBar(this, "Path Edit", 400);
  title.btnMin->hide();
  MakeLabel(this, "lblStart", "Start(x1000):", 16, 46, 100);
  seStartX = new TSpinEdit(this, "seStartX", -kPathLimit, kPathLimit, 120, 44, 110);
  seStartY = new TSpinEdit(this, "seStartY", -kPathLimit, kPathLimit, 250, 44, 110);
  MakeLabel(this, "lblEnd", "End(x1000):", 16, 76, 100);
  seEndX = new TSpinEdit(this, "seEndX", -kPathLimit, kPathLimit, 120, 74, 110);
  seEndY = new TSpinEdit(this, "seEndY", -kPathLimit, kPathLimit, 250, 74, 110);
  MakeLabel(this, "lblPathType", "Path Type:", 16, 106, 100);
  cmbPathType = MakeCombo(this, "cmbPathType", {"Normal", "Bezier"}, 120, 104, 110);
  gbControlPoints = new QGroupBox("Control Points", this);
  gbControlPoints->setObjectName("gbControlPoints");
  gbControlPoints->setGeometry(10, 136, 380, 200);
  lbControlPoint = new QListWidget(gbControlPoints);
  lbControlPoint->setObjectName("lbControlPoint");
  lbControlPoint->setGeometry(8, 22, 230, 168);
  MakeLabel(gbControlPoints, "lblControlX", "X(x1000):", 248, 24, 120);
  seControlX = new TSpinEdit(gbControlPoints, "seControlX", -kPathLimit, kPathLimit, 248, 42, 120);
  MakeLabel(gbControlPoints, "lblControlY", "Y(x1000):", 248, 70, 120);
  seControlY = new TSpinEdit(gbControlPoints, "seControlY", -kPathLimit, kPathLimit, 248, 88, 120);
  btnAdd = MakeButton(gbControlPoints, "btnAdd", "ClipButton", 248, 124, "Add");
  BtnDelete = MakeButton(gbControlPoints, "BtnDelete", "ClipButton", 248, 156, "Delete");
  BtnDelete->setEnabled(false);
  btnOK = MakeButton(this, "btnOK", "ClipButton", 310, 348, "OK");

  // The two ends are set by one call, so all four fields share a handler, as do the two of a
  // control point.
  for (TSpinEdit* e : {seStartX, seStartY, seEndX, seEndY}) e->OnChange = [this] { EndPointEdit(); };
  for (TSpinEdit* e : {seControlX, seControlY}) e->OnChange = [this] { ControlEdit(); };
  connect(cmbPathType, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Keeps FormShow's own selection of the type from being written back.
    if (loaded_) OrvoSetPathType(i, edit_);
  });
  // Only a click runs this; the row that FormShow selects from code doesn't.
  connect(lbControlPoint, &QListWidget::itemClicked, this, [this] { ControlPointClick(); });
  connect(btnAdd, &QAbstractButton::clicked, this, [this] { AddPoint(); });
  connect(BtnDelete, &QAbstractButton::clicked, this, [this] { DeletePoint(); });
  connect(btnOK, &QAbstractButton::clicked, this, [this] { SetModalResult(mrOk); });
}

// The number is only a label, kept with the item so that ControlEdit can rebuild the text. The row
// is what indexes the path: after the first of three points is deleted, rows 0 and 1 still read 2
// and 3. The list takes ownership of the item once it is added.
QListWidgetItem* TfrmPathEdit::PointItem(int number, const OrvoPoint& p) {
  auto* item = new QListWidgetItem(ControlPointText(number, p.x, p.y));
  item->setData(Qt::UserRole, number);  // numbers stay as listed, gaps and all
  return item;
}

void TfrmPathEdit::FormShow() {
  // Held false until all fields are filled, so the handlers don't write half-loaded values into
  // the path.
  loaded_ = false;
  OrvoPoint start{}, end{};
  OrvoGetPathEndPoint(&start, &end, edit_);
  seStartX->setValue(Thousandths(start.x));
  seStartY->setValue(Thousandths(start.y));
  seEndX->setValue(Thousandths(end.x));
  seEndY->setValue(Thousandths(end.y));
  cmbPathType->setCurrentIndex(OrvoGetPathType(edit_));
  // Emptied first, so a second show doesn't list the points twice.
  lbControlPoint->clear();
  const int n = OrvoGetPathControlPointCount(edit_);
  for (int i = 0; i < n; ++i) {
    OrvoPoint p{};
    OrvoGetPathControlPoint(&p, i, edit_);
    lbControlPoint->addItem(PointItem(i + 1, p));
  }
  if (n > 0) {
    ShowPoint(0);
    lbControlPoint->setCurrentRow(0);
  }
  loaded_ = true;
}

// Callers clear loaded_ first. Otherwise setting X could run ControlEdit, which would store the
// new X with the previous point's Y.
void TfrmPathEdit::ShowPoint(int index) {
  OrvoPoint p{};
  OrvoGetPathControlPoint(&p, index, edit_);
  seControlX->setValue(Thousandths(p.x));
  seControlY->setValue(Thousandths(p.y));
}

// Checks all four fields before sending any, because start and end go out together; one rejected
// text holds back the whole edit. A field value of 2500 is sent as 2.5.
void TfrmPathEdit::EndPointEdit() {
  for (TSpinEdit* e : {seStartX, seStartY, seEndX, seEndY})
    if (!CorrectSpin(e, "-1")) return;
  if (!loaded_) return;
  const OrvoPoint start{seStartX->value() / 1000.0, seStartY->value() / 1000.0};
  const OrvoPoint end{seEndX->value() / 1000.0, seEndY->value() / 1000.0};
  OrvoSetPathEndPoint(&start, &end, edit_);
}

void TfrmPathEdit::ControlPointClick() {
  const int index = FirstRowOfSelection(lbControlPoint);
  // The old value is restored at the end instead of setting true, so a call during a load wouldn't
  // end that load early.
  const bool was = loaded_;
  loaded_ = false;
  if (index < 0) {
    seControlX->setValue(0);
    seControlY->setValue(0);
    BtnDelete->setEnabled(false);
  } else {
    ShowPoint(index);
    BtnDelete->setEnabled(true);
  }
  loaded_ = was;
}

// Moves the selected point and rewrites its line under the same number. With no row selected the
// fields change nothing; they then only hold the position for the next Add.
void TfrmPathEdit::ControlEdit() {
  for (TSpinEdit* e : {seControlX, seControlY})
    if (!CorrectSpin(e, "-1")) return;
  if (!loaded_) return;
  const int index = FirstRowOfSelection(lbControlPoint);
  if (index < 0) return;
  const OrvoPoint p{seControlX->value() / 1000.0, seControlY->value() / 1000.0};
  OrvoSetPathControlPoint(&p, index, edit_);
  QListWidgetItem* item = lbControlPoint->item(index);
  item->setText(ControlPointText(item->data(Qt::UserRole).toInt(), p.x, p.y));
}

void TfrmPathEdit::AddPoint() {
  const OrvoPoint p{seControlX->value() / 1000.0, seControlY->value() / 1000.0};
  // A negative result means the point wasn't added, so the list stays as it is. Rows serve as
  // point indexes elsewhere, so the list may only grow together with the path.
  if (OrvoAddPathControlPoint(&p, edit_) < 0) return;
  lbControlPoint->addItem(PointItem(lbControlPoint->count() + 1, p));
}

void TfrmPathEdit::DeletePoint() {
  const int index = FirstRowOfSelection(lbControlPoint);
  if (index >= 0) {
    // takeItem hands the item over to the caller, so it has to be deleted here. The index was read
    // beforehand, since removing the row can move the selection, and the same index then removes
    // the point from the path.
    delete lbControlPoint->takeItem(index);
    OrvoDeletePathControlPoint(index, edit_);
  }
  // Stays off until the next click on a point, even if the list selects a neighbouring row by
  // itself.
  BtnDelete->setEnabled(false);
}
