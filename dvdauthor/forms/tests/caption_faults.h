#pragma once
// A check for windows: every caption shows whole and alone.
#include <QCheckBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <string>

#include "kit/PictureButton.h"

// The shown buttons, labels and check boxes under root whose caption does
// not fit their width, or that overlap a sibling of theirs, by object name
// (empty when every caption shows whole and alone).
inline std::string CaptionFaults(QWidget* root) {
  QStringList faults;
  QList<QWidget*> captioned;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root)) continue;
    int needed = -1;
    if (auto* b = dynamic_cast<TPictureButton*>(w); b && !b->text().isEmpty())
      needed = b->fontMetrics().horizontalAdvance(b->text()) + 16;  // 8 pixels of air each side
    else if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap() && !l->text().isEmpty())
      needed = l->sizeHint().width();
    else if (auto* c = qobject_cast<QCheckBox*>(w))
      needed = c->sizeHint().width();
    if (needed < 0) continue;
    if (needed > w->width()) faults << QStringLiteral("%1 (%2 < %3)").arg(w->objectName()).arg(w->width()).arg(needed);
    for (QWidget* other : captioned)
      if (other->parentWidget() == w->parentWidget() && other->geometry().intersects(w->geometry()))
        faults << QStringLiteral("%1 over %2").arg(w->objectName(), other->objectName());
    captioned << w;
  }
  return faults.join(", ").toStdString();
}
