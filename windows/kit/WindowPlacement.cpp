/*
 * Carries a window's position, size and maximized flag between a live widget and a section of an
 * ini file, with settings::WindowState as the carrier both ways. Restoring starts from the
 * window's current state, lets the file alter it, applies it and then pulls the window onto a
 * screen. Saving reads the window, but takes the position from the file or the screen centre where
 * the platform reports none.
 */
#include "windows/kit/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "settings/Placement.h"

namespace zorv::windows {

namespace {

settings::WindowState StateOf(const QWidget& window, bool resizable) {
  settings::WindowState state;
  // pos() counts the window frame, width() and height() do not; move() and resize() use the same
  // measures.
  state.x = window.pos().x();
  state.y = window.pos().y();
  state.width = window.width();
  state.height = window.height();
  state.maximized = window.isMaximized();
  state.minimized = window.isMinimized();
  state.resizable = resizable;
  return state;
}

// Wayland compositors place the windows themselves and tell no program where
// a window is (every window reports 0,0).
bool PlatformKnowsPositions() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Where the window opens when no position is saved: the centre of its screen.
QPoint CentredPosition(const QWidget& window) {
  const QScreen* screen =
      window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr)
    return window.pos();
  QRect frame(QPoint(), window.frameGeometry().size());
  frame.moveCenter(screen->availableGeometry().center());
  return frame.topLeft();
}

}  // namespace

bool RestoreWindowPlacement(QWidget& window, const platform::IniFile& file,
                            std::string_view section, bool resizable) {
  settings::WindowState state = StateOf(window, resizable);
  if (!settings::RestorePlacement(file, section, state)) {
    return false;
  }
  // Leaving the maximized state comes first, so that the size and position below apply to a normal
  // window.
  if (!state.maximized && window.isMaximized()) {
    window.showNormal();
  }
  if (resizable) {
    window.resize(state.width, state.height);
  }
  window.move(state.x, state.y);
  if (state.maximized && !window.isMaximized()) {
    window.showMaximized();
  }
  MoveOntoDesktop(window);
  return true;
}

void SaveWindowPlacement(const QWidget& window, platform::IniFile& file, std::string_view section,
                         bool resizable) {
  settings::WindowState state = StateOf(window, resizable);
  if (!PlatformKnowsPositions()) {
    // The size and "Maximize" are known; the position saved before is kept,
    // and with none the centre, where the window opens anyway.
    settings::WindowState saved = state;
    const QPoint centred = CentredPosition(window);
    saved.x = centred.x();
    saved.y = centred.y();
    saved.resizable = false;
    settings::RestorePlacement(file, section, saved);
    // Only the position is taken over; size and flags stay as read from the window.
    state.x = saved.x;
    state.y = saved.y;
  }
  settings::SavePlacement(file, section, state);
}

void MoveOntoDesktop(QWidget& window) {
  if (window.isMaximized()) {
    return;
  }
  const QRect frame = window.frameGeometry();
  for (const QScreen* screen : QGuiApplication::screens()) {
    // The whole frame must fit one screen, so a window straddling two is moved as well.
    if (screen->availableGeometry().contains(frame)) {
      return;
    }
  }
  const QScreen* nearest = QGuiApplication::screenAt(frame.center());
  if (nearest == nullptr) {
    nearest = QGuiApplication::primaryScreen();
  }
  if (nearest == nullptr) {
    return;
  }
  const QRect desktop = nearest->availableGeometry();
  // right() is left + width - 1, hence the + 1: on a desktop 0..1919, an 800 wide frame at 1500
  // moves to 1120. A frame wider than the desktop aligns left, as max() keeps the upper bound from
  // falling below the lower.
  const int x = std::clamp(frame.left(), desktop.left(),
                           std::max(desktop.left(), desktop.right() - frame.width() + 1));
  const int y = std::clamp(frame.top(), desktop.top(),
                           std::max(desktop.top(), desktop.bottom() - frame.height() + 1));
  window.move(x, y);
}

}  // namespace zorv::windows
