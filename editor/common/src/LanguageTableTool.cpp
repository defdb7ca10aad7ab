/*
 * Builds a form from each factory in turn without showing it, gathers the texts of all of them and
 * writes one language table to the path in the first argument. Exit code 2 means no path was
 * given, 1 a failed write.
 */
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "kit/MultiLanguage.h"

namespace kit {

int LanguageTableMain(int argc, char** argv, const std::vector<std::function<QWidget*()>>& forms) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <table.blf>\n", argc > 0 ? argv[0] : "languagetool");
    return 2;
  }
  // Set before QApplication is constructed, since its constructor picks the platform plugin.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  std::vector<LanguageRow> rows;
  for (const auto& make : forms) {
    std::unique_ptr<QWidget> form(make());
    if (!form) continue;
    auto got = HarvestTexts(form.get());
    rows.insert(rows.end(), got.begin(), got.end());
  }
  if (!WriteLanguageTable(QString::fromLocal8Bit(argv[1]), rows)) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

}  // namespace kit
