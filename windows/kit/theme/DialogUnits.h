#pragma once
// Window layouts are given in dialog units of the window's font: a quarter of
// the average character width across, an eighth of the line height down.

#include <QFont>
#include <QRect>

namespace zorv::windows {

QRect FromDialogUnits(const QFont& font, int x, int y, int width, int height);
QSize SizeFromDialogUnits(const QFont& font, int width, int height);

}  // namespace zorv::windows
