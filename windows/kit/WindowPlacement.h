#pragma once
// A window's placement in the placement file, translated between Qt and the
// plain window state that the placement rules work on. Positions and sizes
// are in pixels.

#include <string_view>

#include "platform/IniFile.h"

class QWidget;

namespace zorv::windows {

// Applies the placement saved in `section`, if any, and then moves a window
// that lies partly off the visible desktop onto it. The saved size is applied
// only to a resizable window, and reduced to the screen's available area when
// it is larger. False when the section held no placement.
bool RestoreWindowPlacement(QWidget& window, const platform::IniFile& file,
                            std::string_view section, bool resizable);

// Writes the window's placement to `section`.
void SaveWindowPlacement(const QWidget& window, platform::IniFile& file, std::string_view section,
                         bool resizable);

// Moves a window that does not lie wholly on one screen's available area onto
// the nearest screen, reducing a resizable window that is larger than it; a
// maximised window is left alone.
void MoveOntoDesktop(QWidget& window);

// Centres the window's frame on its screen's available area: the place of a
// window that has no saved one.
void CentreOnScreen(QWidget& window);

}  // namespace zorv::windows
