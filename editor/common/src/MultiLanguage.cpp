/*
 * Translates component trees from a table of keys and languages, and produces such tables from the
 * texts that forms already carry. Load reads the binary table into columns and an index of
 * case-folded keys; Translate picks a column, then walks the owned components and sets each
 * property whose key has a row. HarvestTexts makes the same walk but reads instead of setting, so
 * the keys it gives to WriteLanguageTable are those Translate later looks up. Both directions
 * share one list of property finders, which hide the differences between widget classes behind a
 * getter and a setter.
 */
#include "kit/MultiLanguage.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <cstring>
#include <optional>

#include "kit/Folders.h"
#include "kit/Log.h"

namespace {

constexpr int kMaxLanguages = 32;

// A text property of a component: how to read it and how to set it.
struct TextProperty {
  std::function<QString()> get;
  std::function<void(const QString&)> set;
};

// Finds only properties declared in the class's meta-object, not dynamic ones added with
// setProperty. The closures keep the bare object and name pointers, so the object must outlive
// them and the name must be a literal or last as long.
std::optional<TextProperty> Declared(QObject* o, const char* name) {
  const int i = o->metaObject()->indexOfProperty(name);
  if (i < 0) return std::nullopt;
  return TextProperty{[o, name] { return o->property(name).toString(); },
                      [o, name](const QString& t) { o->setProperty(name, t); }};
}

// The tab widget a page belongs to, with the page's index, when it is one.
QTabWidget* TabOf(QWidget* page, int* index) {
  // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
  // grandparent, not its parent.
  auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
  auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  if (tabs) *index = tabs->indexOf(page);
  return tabs && *index >= 0 ? tabs : nullptr;
}

// The order of the cases decides which text counts. A declared property wins over the Qt one, and
// a label or button used directly as a tab page yields its own text, not the tab's. A page is
// tested before a window, and a widget that fits no case has no caption.
std::optional<TextProperty> Caption(QObject* o) {
  if (auto p = Declared(o, "Caption")) return p;
  if (auto* a = qobject_cast<QAction*>(o)) return TextProperty{[a] { return a->text(); }, [a](const QString& t) { a->setText(t); }};
  auto* w = qobject_cast<QWidget*>(o);
  if (!w) return std::nullopt;
  if (auto* b = qobject_cast<QAbstractButton*>(w))
    return TextProperty{[b] { return b->text(); }, [b](const QString& t) { b->setText(t); }};
  if (auto* l = qobject_cast<QLabel*>(w))
    return TextProperty{[l] { return l->text(); }, [l](const QString& t) { l->setText(t); }};
  if (auto* g = qobject_cast<QGroupBox*>(w))
    return TextProperty{[g] { return g->title(); }, [g](const QString& t) { g->setTitle(t); }};
  if (auto* m = qobject_cast<QMenu*>(w))
    return TextProperty{[m] { return m->title(); }, [m](const QString& t) { m->setTitle(t); }};
  int tab = -1;
  if (QTabWidget* tabs = TabOf(w, &tab))
    return TextProperty{[tabs, w] { return tabs->tabText(tabs->indexOf(w)); },
                        [tabs, w](const QString& t) { tabs->setTabText(tabs->indexOf(w), t); }};
  if (w->isWindow() && w->windowType() != Qt::Popup)
    return TextProperty{[w] { return w->windowTitle(); }, [w](const QString& t) { w->setWindowTitle(t); }};
  return std::nullopt;
}

std::optional<TextProperty> Text(QObject* o) {
  if (auto p = Declared(o, "Text")) return p;
  if (auto* e = qobject_cast<QLineEdit*>(o))
    return TextProperty{[e] { return e->text(); }, [e](const QString& t) { e->setText(t); }};
  if (auto* e = qobject_cast<QPlainTextEdit*>(o))
    return TextProperty{[e] { return e->toPlainText(); }, [e](const QString& t) { e->setPlainText(t); }};
  if (auto* e = qobject_cast<QTextEdit*>(o))
    return TextProperty{[e] { return e->toPlainText(); }, [e](const QString& t) { e->setPlainText(t); }};
  if (auto* c = qobject_cast<QComboBox*>(o))
    return TextProperty{[c] { return c->currentText(); }, [c](const QString& t) {
                          // On a list that cannot be edited, setCurrentText selects the matching
                          // item and changes nothing when there is none.
                          if (c->isEditable()) c->setEditText(t); else c->setCurrentText(t);
                        }};
  return std::nullopt;
}

std::optional<TextProperty> Hint(QObject* o) {
  if (auto p = Declared(o, "Hint")) return p;
  if (auto* a = qobject_cast<QAction*>(o))
    // An action's tool tip defaults to its text without '&' and "...".
    return TextProperty{[a] {
                          // For the text "&Open..." the default tip is "Open"; a tip equal to that
                          // is reported as empty, so harvesting makes no Hint row for a tip nobody
                          // set.
                          QString plain = a->text();
                          plain.remove(QLatin1String("...")).remove('&');
                          return a->toolTip() == plain ? QString() : a->toolTip();
                        },
                        [a](const QString& t) { a->setToolTip(t); }};
  if (auto* w = qobject_cast<QWidget*>(o))
    return TextProperty{[w] { return w->toolTip(); }, [w](const QString& t) { w->setToolTip(t); }};
  return std::nullopt;
}

// Pairs the last part of a key with the function that finds that property on an object; an empty
// result means the object has no such property.
struct NamedProperty {
  const char* name;
  std::optional<TextProperty> (*find)(QObject*);
};
constexpr NamedProperty kProperties[] = {{"Caption", &Caption}, {"Text", &Text}, {"Hint", &Hint}};

// Qt gives its own inner children names that begin with "qt_"; these count as unnamed and get no
// keys.
bool Named(const QObject* o) {
  const QString n = o->objectName();
  return !n.isEmpty() && !n.startsWith(QLatin1String("qt_"));
}

bool IsFrame(const QObject* o) { return o->property("kitFrame").toBool(); }

// Windows of their own translate themselves when shown; pop-ups (menus,
// drop-down lists) belong to the window that holds them.
bool SeparateWindow(const QObject* o) {
  auto* w = qobject_cast<const QWidget*>(o);
  return w && w->isWindow() && w->windowType() != Qt::Popup;
}

// Visits each component owned by parent with the base of its keys; stops
// when visit returns false.
bool WalkOwned(QObject* parent, const QString& base, const std::function<bool(QObject*, const QString&)>& visit) {
  // Unnamed children are not visited themselves, but their children are, under the unchanged base,
  // so a layout helper without a name does not hide the named controls inside it.
  for (QObject* child : parent->children()) {
    if (SeparateWindow(child)) continue;
    if (Named(child)) {
      const QString own = base + '.' + child->objectName();
      if (!visit(child, own)) return false;
      // Only a frame adds its name to the keys below it. In a form "Main", a button "Save" on a
      // plain panel "Bar" has the base "Main.Save"; if "Bar" is a frame it is "Main.Bar.Save".
      if (!WalkOwned(child, IsFrame(child) ? own : base, visit)) return false;
    } else if (!WalkOwned(child, base, visit)) {
      return false;
    }
  }
  return true;
}

// Keys are compared without regard to case, so each lookup and each insertion has to go through
// this. The standard string type serves as the key of the hash maps.
std::u16string Folded(const QString& key) { return key.toCaseFolded().toStdU16String(); }

// Reads a little-endian int32 at pos, advancing it; false past the end.
bool ReadInt(const QByteArray& data, qsizetype& pos, int32_t& v) {
  // Comparing the remaining bytes, rather than pos + 4, cannot overflow. On failure neither pos
  // nor v changes.
  if (data.size() - pos < 4) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(data.constData() + pos);
  v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
  pos += 4;
  return true;
}

void AppendInt(QByteArray& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
  out.append(b, 4);
}

void AppendCell(QByteArray& out, const QString& text) {
  // The length is in bytes and includes the two-byte terminator: "Ab" gives (2 + 1) * 2 = 6,
  // followed by 41 00 62 00 00 00. Even an empty text takes 2 bytes after its length word.
  AppendInt(out, static_cast<int32_t>((text.size() + 1) * 2));
  for (QChar c : text) {
    const char16_t u = c.unicode();
    out.append(char(u & 0xFF));
    out.append(char(u >> 8));
  }
  out.append('\0');
  out.append('\0');
}

}  // namespace

TMultiLanguage::TMultiLanguage() {
  // Column 0 holds the keys and each further column one language; row 0 holds the headings. Until
  // a table is loaded there is just this heading row, so no component key is found and Translate
  // changes no text.
  columns_ = {QStringList{QStringLiteral("Caption ID")}, QStringList{QStringLiteral("English")}};
  rowOfKey_[Folded(columns_[0][0])] = 0;
}

bool TMultiLanguage::Load(const QString& path, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    WriteLog(QString("Language table %1 refused: %2").arg(path, why), llError);
    return false;
  };
  // Everything is parsed into local columns and swapped in only at the end, so a refused file
  // leaves the table in use as it was.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot open the file"));
  const QByteArray data = f.readAll();
  qsizetype pos = 0;
  int32_t c = 0, r = 0;
  if (!ReadInt(data, pos, c) || !ReadInt(data, pos, r)) return fail(QStringLiteral("the file is truncated"));
  // The stored count leaves out the key column: 1 means two cells per row. With 3 rows such a file
  // needs at least 3 * 2 * 4 = 24 bytes after the header, which the size check below demands.
  if (c < 0 || c > kMaxLanguages) return fail(QString("%1 language columns").arg(c));
  if (r < 0) return fail(QString("%1 rows").arg(r));
  // Every cell takes at least its length word: a row count the file cannot
  // hold is refused before anything is reserved.
  if (static_cast<int64_t>(r) * (c + 1) * 4 > data.size() - pos) return fail(QStringLiteral("the file is truncated"));

  std::vector<QStringList> columns(static_cast<size_t>(c) + 1);
  for (auto& col : columns) col.reserve(r);
  for (int32_t row = 0; row < r; ++row) {
    for (auto& col : columns) {
      int32_t len = 0;
      if (!ReadInt(data, pos, len)) return fail(QStringLiteral("the file is truncated"));
      // The length comes from the file, so it must be a whole number of UTF-16 units and lie
      // within the remaining bytes before any unit is read.
      if (len < 0 || len % 2 != 0 || len > data.size() - pos)
        return fail(QString("cell of row %1 has a bad length %2").arg(row).arg(len));
      const auto* units = reinterpret_cast<const unsigned char*>(data.constData() + pos);
      QString text;
      for (int32_t i = 0; i + 1 < len; i += 2) {
        const char16_t u = static_cast<char16_t>(units[i] | (units[i + 1] << 8));
        // The text ends at the first zero unit, yet pos later moves by the full stored length, so
        // padding after the terminator does not shift the next cell.
        if (u == 0) break;
        text.append(QChar(u));
      }
      col.append(text);
      pos += len;
    }
  }
  columns_ = std::move(columns);
  rowOfKey_.clear();
  // emplace keeps the first row when keys repeat or differ only in case; WriteLanguageTable drops
  // duplicates by the same rule.
  for (int i = 0; i < columns_[0].size(); ++i) rowOfKey_.emplace(Folded(columns_[0][i]), i);
  return true;
}

// The result counts languages from 0, without the key column, so callers add 1 to get a column.
// Names are compared with the heading row exactly, case included, and an unknown name falls back
// to the first language.
int TMultiLanguage::IndexOfLanguage(const QString& name) const {
  for (size_t i = 1; i < columns_.size(); ++i)
    if (!columns_[i].isEmpty() && columns_[i][0] == name) return static_cast<int>(i) - 1;
  return 0;
}

int TMultiLanguage::RowOf(const QString& key) const {
  auto it = rowOfKey_.find(Folded(key));
  return it == rowOfKey_.end() ? -1 : it->second;
}

// An unknown key and a column out of range both give an empty string, the same as a cell that is
// empty.
QString TMultiLanguage::Text(const QString& key, int column) const {
  const int row = RowOf(key);
  if (row < 0 || column < 0 || column >= static_cast<int>(columns_.size()) || row >= columns_[column].size())
    return QString();
  return columns_[column][row];
}

// A property without a row in the table keeps its present text, while a row with an empty cell
// clears it. A row for a property the object lacks is treated as a mismatch between table and
// form: it is logged and ends the whole translation.
bool TMultiLanguage::Apply(QObject* o, const QString& base, int column) {
  for (const auto& prop : kProperties) {
    const QString key = base + '.' + QLatin1String(prop.name);
    const int row = RowOf(key);
    if (row < 0 || column >= static_cast<int>(columns_.size()) || row >= columns_[column].size()) continue;
    auto p = prop.find(o);
    if (!p) {
      WriteLog(QString("Translation stopped: %1 has no property %2 (key %3)")
                   .arg(QString::fromLatin1(o->metaObject()->className()), QLatin1String(prop.name), key),
               llError);
      return false;
    }
    p->set(columns_[column][row]);
  }
  return true;
}

// The component itself is translated first, even when it is a window; only separate windows below
// it are skipped. With prefix "Main" and a component "Bar" the keys begin with "Main.Bar". When a
// mismatch returns false, texts set before it stay translated.
bool TMultiLanguage::Translate(QObject* component, const QString& prefix, const QString& language) {
  if (!component) return false;
  const QString base = prefix.isEmpty() ? component->objectName() : prefix + '.' + component->objectName();
  const int column = IndexOfLanguage(language.isEmpty() ? DefaultLanguage : language) + 1;
  if (!Apply(component, base, column)) return false;
  return WalkOwned(component, base, [this, column](QObject* o, const QString& b) { return Apply(o, b, column); });
}

TMultiLanguage& MultiLanguage() {
  static TMultiLanguage table;
  return table;
}

namespace kit {

// The form must not be null. Its own texts come first, then those of its components in walk order;
// empty texts get no row, so Translate will leave those properties alone.
std::vector<LanguageRow> HarvestTexts(QObject* form) {
  std::vector<LanguageRow> rows;
  auto collect = [&rows](QObject* o, const QString& base) {
    for (const auto& prop : kProperties)
      if (auto p = prop.find(o)) {
        const QString text = p->get();
        if (!text.isEmpty()) rows.push_back({base + '.' + QLatin1String(prop.name), text});
      }
    return true;
  };
  collect(form, form->objectName());
  WalkOwned(form, form->objectName(), collect);
  return rows;
}

bool WriteLanguageTable(const QString& path, const std::vector<LanguageRow>& rows, const QString& language) {
  // Points into the caller's rows, which stay unchanged until the cells have been written.
  std::vector<const LanguageRow*> kept;
  std::unordered_map<std::u16string, bool> seen;
  for (const auto& row : rows)
    if (seen.emplace(Folded(row.key), true).second) kept.push_back(&row);
  QByteArray out;
  // The header must match what Load reads: one language column, then the row count with the
  // heading row included. Three kept rows give 1 and 4.
  AppendInt(out, 1);
  AppendInt(out, static_cast<int32_t>(kept.size() + 1));
  AppendCell(out, QStringLiteral("Caption ID"));
  AppendCell(out, language);
  for (const LanguageRow* row : kept) {
    AppendCell(out, row->key);
    AppendCell(out, row->text);
  }
  return kit::WriteFileAtomically(path, out);
}

}  // namespace kit
