#include "windows/kit/services/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <optional>

#include "settings/Placement.h"

namespace zorv::windows {

namespace {

settings::WindowState StateOf(const QWidget& window, bool resizable) {
  settings::WindowState state;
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

// The available area of the screen that holds `point`, or of the primary
// screen; nothing without screens.
std::optional<settings::ScreenArea> AreaAt(QPoint point) {
  const QScreen* screen = QGuiApplication::screenAt(point);
  if (screen == nullptr)
    screen = QGuiApplication::primaryScreen();
  if (screen == nullptr)
    return std::nullopt;
  const QRect area = screen->availableGeometry();
  return settings::ScreenArea{area.x(), area.y(), area.width(), area.height()};
}

QMargins MarginsOf(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect inside = window.geometry();
  return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
          frame.bottom() - inside.bottom()};
}

// The window manager's frame around the window: its own once it has been
// framed; before, that of another framed window of the program, as a window
// manager frames the windows of a program alike. Nothing when no window has
// a frame (yet, or at all).
std::optional<QMargins> KnownFrameMargins(const QWidget& window) {
  std::optional<QMargins> margins;
  if (!MarginsOf(window).isNull()) {
    margins = MarginsOf(window);
  } else {
    for (const QWidget* other : QApplication::topLevelWidgets()) {
      if (other != &window && other->isVisible() && !MarginsOf(*other).isNull()) {
        margins = MarginsOf(*other);
        break;
      }
    }
  }
  // At a scale of 1.5 Qt gives a frame of 2 pixels as 1 unit: a unit more
  // on each side keeps the whole frame inside.
  const qreal ratio = window.devicePixelRatioF();
  if (margins && ratio != std::floor(ratio))
    *margins += QMargins(1, 1, 1, 1);
  return margins;
}

// What the window manager's frame adds to the window's size. Before any
// window has been framed this is not known yet; the allowance of a usual
// frame keeps a reduced window wholly on the screen then.
QSize FrameExtra(const QWidget& window) {
  const std::optional<QMargins> margins = KnownFrameMargins(window);
  if (!margins)
    return {8, 32};
  return {margins->left() + margins->right(), margins->top() + margins->bottom()};
}

// Where the window's frame lies, or will lie once framed as the program's
// other windows are; the position is the frame's, as Qt gives it.
QRect ExpectedFrame(const QWidget& window) {
  const std::optional<QMargins> margins = KnownFrameMargins(window);
  if (!margins)
    return window.frameGeometry();
  return {window.pos(), window.size().grownBy(*margins)};
}

}  // namespace

bool RestoreWindowPlacement(QWidget& window, const platform::IniFile& file,
                            std::string_view section, bool resizable) {
  settings::WindowState state = StateOf(window, resizable);
  if (!settings::RestorePlacement(file, section, state)) {
    return false;
  }
  // A damaged entry (Width=99999) must not open a window larger than the
  // screen; the next save writes the reduced size.
  if (const auto area = AreaAt(QPoint(state.x, state.y))) {
    const QSize extra = FrameExtra(window);
    settings::FitIntoArea(state, *area, extra.width(), extra.height());
  }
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
    state.x = saved.x;
    state.y = saved.y;
  }
  settings::SavePlacement(file, section, state);
}

namespace {

void BringOntoDesktop(QWidget& window, bool mayReduce) {
  if (window.isMaximized()) {
    return;
  }
  const QRect frame = ExpectedFrame(window);
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().contains(frame)) {
      return;
    }
  }
  const auto area = AreaAt(frame.center());
  if (!area) {
    return;
  }
  // A window larger than the screen is reduced to fit when it can be.
  const bool resizable = mayReduce && window.minimumSize() != window.maximumSize();
  settings::WindowState state = StateOf(window, resizable);
  const QSize extra = FrameExtra(window);
  settings::FitIntoArea(state, *area, extra.width(), extra.height());
  if (resizable && (state.width != window.width() || state.height != window.height())) {
    window.resize(QSize(state.width, state.height).expandedTo(window.minimumSize()));
  }
  window.move(state.x, state.y);
}

}  // namespace

void MoveOntoDesktop(QWidget& window) {
  BringOntoDesktop(window, true);
}

void MoveFrameOntoDesktop(QWidget& window) {
  BringOntoDesktop(window, false);
}

void CentreOnScreen(QWidget& window) {
  window.move(CentredPosition(window));
}

bool KeptPlacement::HasSavedPlace() const {
  return file_ != nullptr && settings::HasSavedPosition(*file_, section_);
}

bool KeptPlacement::Restore(QWidget& window) const {
  return file_ != nullptr && RestoreWindowPlacement(window, *file_, section_, resizable_);
}

void KeptPlacement::Settle(QWidget& window, bool placed, Unplaced unplaced) {
  if (placed || unplaced == Unplaced::BroughtOntoDesktop) {
    MoveOntoDesktop(window);
  } else if (unplaced == Unplaced::Centred) {
    CentreOnScreen(window);
  }
  opened_ = true;
}

void KeptPlacement::SaveOnClose(const QWidget& window) {
  if (opened_ && file_ != nullptr) {
    SaveWindowPlacement(window, *file_, section_, resizable_);
  }
  opened_ = false;
}

}  // namespace zorv::windows
