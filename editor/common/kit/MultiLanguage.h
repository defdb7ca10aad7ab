#pragma once
// The language table: texts of every window's Caption, Text and Hint keyed
// by "<form>[.<frame>...].<control>.<property>", one column per language,
// loaded from a .blf file:
//
//   int32 C (language columns), int32 R (rows, row 0 the header "Caption ID",
//   language names), then R x (C + 1) cells row by row, each an int32 byte
//   length L (even, the NUL included) and L bytes of UTF-16LE text.
//
// Keys follow ownership as the forms are built: the form's name, then the
// names of the frames (TKitFrame) the control sits in, then the control's
// name. Panels and other containers add no level. Property names map to Qt:
// Caption is a button's or label's text, a group box's or menu's title, an
// action's text or a window's title; Text is an edit's or combo box's text;
// Hint is the tool tip. A widget may instead declare a Qt property of that
// very name (Caption, Text, Hint).
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <unordered_map>
#include <vector>

class QWidget;

class TMultiLanguage {
 public:
  TMultiLanguage();

  // Replaces the table with the file's. A file that cannot be read or is
  // malformed (C outside 0..32, a negative R, a cell length that is
  // negative, odd or runs past the end) is refused: false, the reason in
  // error, and the table as it was.
  bool Load(const QString& path, QString* error = nullptr);

  // Sets the texts of component and of everything it owns from the column
  // of language (empty: the default language). A key naming a property the
  // component lacks stops the walk with an error log line and gives false;
  // what was set before stays set.
  bool Translate(QObject* component, const QString& prefix, const QString& language);

  // Index among the language columns of the first header equal to name
  // (case-sensitive); 0 when none is.
  int IndexOfLanguage(const QString& name) const;

  int LanguageCount() const { return static_cast<int>(columns_.size()) - 1; }
  // Column 0 holds the keys; 1 .. LanguageCount() the languages.
  const QStringList& Column(int i) const { return columns_.at(static_cast<size_t>(i)); }
  // The text of key in the given language column, or null when absent.
  QString Text(const QString& key, int column) const;

  QString DefaultLanguage = QStringLiteral("English");

 private:
  int RowOf(const QString& key) const;
  bool Apply(QObject* o, const QString& base, int column);

  std::vector<QStringList> columns_;
  std::unordered_map<std::u16string, int> rowOfKey_;  // case-folded key, first row
};

// The program's one table.
TMultiLanguage& MultiLanguage();

namespace kit {

struct LanguageRow {
  QString key;
  QString text;
};

// Every Caption, Text and Hint a window shows (non-empty), keyed as
// Translate keys them, in walk order.
std::vector<LanguageRow> HarvestTexts(QObject* form);

// Writes a one-language table (header "Caption ID", language) atomically;
// rows whose key repeats (any letter case) keep their first text.
bool WriteLanguageTable(const QString& path, const std::vector<LanguageRow>& rows,
                        const QString& language = QStringLiteral("English"));

// The main of a program's table tool: makes each form offscreen, harvests
// it, deletes it and writes the table to argv[1]. Returns the exit code.
int LanguageTableMain(int argc, char** argv, const std::vector<std::function<QWidget*()>>& forms);

}  // namespace kit
