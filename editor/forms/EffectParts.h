#pragma once
// Pieces the effect dialogs and frames share: spin edits that take whatever
// integer is typed (the forms correct it themselves, as their handlers
// say), memos with a length limit, the thumbnail explorers of the template
// lists, size hooks for the panels libraries draw into, and the sample
// pictures beside the program.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <functional>

#include "ClipDialogs.h"
#include "Explorer.h"

class CQVMemoryStream;

class TSpinEdit : public QSpinBox {
 public:
  TSpinEdit(QWidget* parent, const QString& name, int lo, int hi, int x, int y, int w = 80);
  QString Text() const;
  // Puts text into the edit as if typed: OnChange runs.
  void SetText(const QString& text);
  void SetValue(int v) { SetText(QString::number(v)); }
  // Every change of the text, typed, stepped or set with SetText (a silent
  // setValue does not call it).
  std::function<void()> OnChange;

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
  int valueFromText(const QString& text) const override;
  void stepBy(int steps) override;
};

// The correction a value handler makes first: a lone "-" becomes dash, a
// value at or past a bound becomes the bound. True when the text already
// was the corrected value and the handler goes on; false when the text was
// rewritten (the rewrite runs the handler again) or holds no number yet.
bool CorrectSpin(TSpinEdit* edit, const QString& dash);

// A memo of at most maxLength characters: longer text is cut at the limit.
class TMemo : public QPlainTextEdit {
 public:
  TMemo(QWidget* parent, const QString& name, int maxLength);
  QString Text() const { return toPlainText(); }
  void SetText(const QString& text) { setPlainText(text); }
  int MaxLength() const { return maxLength_; }
  // Every change, after the limit was applied.
  std::function<void()> OnChange;

 private:
  int maxLength_;
  bool cutting_ = false;
};

QComboBox* MakeCombo(QWidget* parent, const QString& name, const QStringList& items, int x, int y, int w = 120);
QWidget* MakePanel(QWidget* parent, const QString& name, int x, int y, int w, int h);
// Runs fn(width, height) whenever w is resized.
void OnResize(QWidget* w, std::function<void(int, int)> fn);

// The template lists' explorer in panel: single selection, no dragging,
// the light theme, thumbnails of the given size.
ExplorerInstance* CreateTemplateExplorer(QWidget* panel, NotifyCallback callback, void* user, int thumbWidth,
                                         int thumbHeight);
// Adds one template item and frees its icon stream (the explorer copied it).
void AddTemplateItem(ExplorerInstance* explorer, CQVMemoryStream* icon, const WCHAR* caption, const WCHAR* description,
                     unsigned id, void* ptr);

// A file beside the program ("A.bmp", "B.bmp": the sample pictures).
QString ProgramFile(const QString& name);

// The first row of a list whose text equals the selected row's; -1 without
// a selection. Templates with equal names always resolve to the first.
class QListWidget;
int FirstRowOfSelection(QListWidget* list);
