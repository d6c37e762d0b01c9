#pragma once
// Names for screen readers where a control shows no text of its own.

#include <QString>

class QWidget;

namespace zorv::windows {

// Names an icon-only control after the first line of its tooltip ("Copy
// Result " names the control "Copy Result").
void NameFromToolTip(QWidget& control);

}  // namespace zorv::windows
