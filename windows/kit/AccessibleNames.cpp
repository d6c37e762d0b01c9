/*
 * Names a control for screen readers after its tooltip's first line.
 */
#include "windows/kit/AccessibleNames.h"

#include <QWidget>

namespace zorv::windows {

void NameFromToolTip(QWidget& control) {
  const QString tip = control.toolTip();
  // Without a line break indexOf gives -1, and left(-1) keeps the whole tip.
  control.setAccessibleName(tip.left(tip.indexOf(QLatin1Char('\n'))).trimmed());
}

}  // namespace zorv::windows
