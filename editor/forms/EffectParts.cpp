// Shared pieces of the effect dialogs and frames.
#include "EffectParts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <algorithm>

#include "QVMemoryStream.h"
#include "win32/window.h"

// ---- spin edit ---------------------------------------------------------------

TSpinEdit::TSpinEdit(QWidget* parent, const QString& name, int lo, int hi, int x, int y, int w) : QSpinBox(parent) {
  setObjectName(name);
  setRange(lo, hi);
  setGeometry(x, y, w, 22);
  // After the spin box's own slot: the value is current when OnChange runs.
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
    // Looked up at each call, so the owner can assign OnChange after construction; until then
    // changes pass unreported.
    if (OnChange) OnChange();
  });
}

QString TSpinEdit::Text() const { return lineEdit()->text(); }

void TSpinEdit::SetText(const QString& text) { lineEdit()->setText(text); }

// Bounds are not checked here: a number of up to 12 digits is acceptable even past the range, and
// CorrectSpin brings it back. Empty text and a lone "-" are intermediate, so they can stand while
// a number is being typed.
QValidator::State TSpinEdit::validate(QString& text, int&) const {
  if (text.isEmpty() || text == "-") return QValidator::Intermediate;
  static const QRegularExpression number("^-?[0-9]{1,12}$");
  return number.match(text).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
}

int TSpinEdit::valueFromText(const QString& text) const {
  bool ok = false;
  // Twelve digits do not fit an int, so the text is read as 64 bits and clamped before the cast:
  // with a maximum of 6000000, 999999999999 gives 6000000. Unreadable text keeps the current
  // value.
  const qlonglong v = text.toLongLong(&ok);
  if (!ok) return value();
  return int(std::clamp<qlonglong>(v, minimum(), maximum()));
}

void TSpinEdit::stepBy(int steps) {
  QSpinBox::stepBy(steps);
  // The base class updates the edit without a textChanged signal, so a step has to report itself.
  if (OnChange) OnChange();
}

bool CorrectSpin(TSpinEdit* edit, const QString& dash) {
  const QString text = edit->Text();
  if (text == "-") {
    edit->SetText(dash);
    return false;
  }
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok);
  if (!ok) return false;
  qlonglong corrected = v;
  if (v <= edit->minimum()) corrected = edit->minimum();
  if (v >= edit->maximum()) corrected = edit->maximum();
  const QString want = QString::number(corrected);
  // Comparing texts rather than numbers also tidies the spelling: "007" becomes "7". With a range
  // of -1000 to 1000, "1500" is rewritten to "1000"; SetText runs OnChange inside this call, that
  // inner pass finds nothing to correct and applies the value, and the false returned here keeps
  // the outer handler from applying it again.
  if (want != text) {
    edit->SetText(want);
    return false;
  }
  return true;
}

// ---- memo ----------------------------------------------------------------------

TMemo::TMemo(QWidget* parent, const QString& name, int maxLength) : QPlainTextEdit(parent), maxLength_(maxLength) {
  setObjectName(name);
  // Lines wrap at the memo's width, so a horizontal bar never has anything
  // to scroll (the one the scroll area keeps after a narrow layout showed
  // empty under the text).
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    // The setPlainText below raises textChanged again; this check drops that inner signal, so
    // OnChange runs once and sees the cut text.
    if (cutting_) return;
    const QString text = toPlainText();
    if (text.size() > maxLength_) {
      cutting_ = true;
      setPlainText(text.left(maxLength_));
      // Replacing the text puts the cursor at the start; typing has to go on at the end.
      moveCursor(QTextCursor::End);
      cutting_ = false;
    }
    if (OnChange) OnChange();
  });
}

// ---- small builders --------------------------------------------------------------

QComboBox* MakeCombo(QWidget* parent, const QString& name, const QStringList& items, int x, int y, int w) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems(items);
  c->setGeometry(x, y, w, 22);
  return c;
}

QWidget* MakePanel(QWidget* parent, const QString& name, int x, int y, int w, int h) {
  auto* p = new QWidget(parent);
  p->setObjectName(name);
  p->setGeometry(x, y, w, h);
  return p;
}

namespace {
class ResizeHook : public QObject {
 public:
  // The hook is a child of the widget it watches and is deleted with it.
  ResizeHook(QWidget* w, std::function<void(int, int)> fn) : QObject(w), fn_(std::move(fn)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Resize) {
      auto* w = static_cast<QWidget*>(o);
      fn_(w->width(), w->height());
    }
    return false;
  }

 private:
  std::function<void(int, int)> fn_;
};
}  // namespace

void OnResize(QWidget* w, std::function<void(int, int)> fn) { w->installEventFilter(new ResizeHook(w, std::move(fn))); }

// ---- template explorers ------------------------------------------------------------

ExplorerInstance* CreateTemplateExplorer(QWidget* panel, NotifyCallback callback, void* user, int thumbWidth,
                                         int thumbHeight) {
  tagExplorerInstanceInfo info{};
  info.parent = win32::WidgetWindow(panel);
  info.callback = callback;
  info.user = user;
  info.singleSelection = 1;
  info.viewMode = 0;
  info.noDrag = 1;
  info.backgroundColor = 0xFFF6F6F6;
  info.textColor = 0xFF1F1F1F;
  info.selectionColor = 0xFF316AC5;
  info.outlineColor = 0xFFA6A19D;
  ExplorerInstance* e = OrvoCreateExplorer(&info);
  OrvoSetThumbnailSize(thumbWidth, thumbHeight, e);
  OrvoResizeExplorer(panel->width(), panel->height(), e);
  // The hook reports later size changes only, hence the explicit resize before it. It keeps the
  // raw explorer pointer while the panel lives, so the panel must not be resized once the explorer
  // is gone.
  OnResize(panel, [e](int w, int h) { OrvoResizeExplorer(w, h, e); });
  return e;
}

void AddTemplateItem(ExplorerInstance* explorer, CQVMemoryStream* icon, const WCHAR* caption, const WCHAR* description,
                     unsigned id, void* ptr) {
  ExplorerItemData item{icon, caption, description, id, ptr};
  OrvoAddData(&item, explorer);
  BKFreeMemoryStream(icon);
}

QString ProgramFile(const QString& name) { return QCoreApplication::applicationDirPath() + "/" + name; }

int FirstRowOfSelection(QListWidget* list) {
  const QListWidgetItem* selected = list->currentItem();
  // A list can have a current item that is not selected, which counts as no selection.
  if (!selected || !selected->isSelected()) return -1;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text() == selected->text()) return i;
  return -1;
}
