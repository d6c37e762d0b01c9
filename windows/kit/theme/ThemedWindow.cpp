#include "windows/kit/theme/ThemedWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QSessionManager>
#include <QThread>
#include <algorithm>
#include <deque>

#ifdef ZORV_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/Images.h"

namespace zorv::windows {

namespace {

std::vector<std::string>& WindowNamesOfThread() {
  thread_local std::vector<std::string> names;
  return names;
}

// The names of the windows inside Run() on this thread.
std::vector<std::string>& RunningWindowsOfThread() {
  thread_local std::vector<std::string> names;
  return names;
}

#ifdef ZORV_HAVE_XCB
xcb_atom_t AtomNamed(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}
#endif

// A built-in vector wallpaper drawn at a window's size, kept for the next
// window of that size: drawing it took half the time of opening the
// configuration window. Files are drawn anew, as they may have changed.
QPixmap VectorWallpaperAt(const std::string& name, QSize pixels, qreal ratio) {
  struct Drawn {
    std::string name;
    QSize pixels;
    qreal ratio;
    QPixmap picture;
  };
  static std::deque<Drawn> drawn;
  const bool kept =
      name.starts_with('~') && qApp != nullptr && QThread::currentThread() == qApp->thread();
  const auto draw = [&] {
    QPixmap picture = LoadPixmap(name, pixels);
    picture.setDevicePixelRatio(ratio);
    return picture;
  };
  if (!kept)
    return draw();
  for (const Drawn& picture : drawn) {
    if (picture.name == name && picture.pixels == pixels && picture.ratio == ratio)
      return picture.picture;
  }
  static const bool cleared = [] {
    qAddPostRoutine([] { drawn.clear(); });
    return true;
  }();
  (void)cleared;
  constexpr std::size_t kPicturesKept = 4;
  drawn.push_front({name, pixels, ratio, draw()});
  if (drawn.size() > kPicturesKept)
    drawn.pop_back();
  return drawn.front().picture;
}

// Qt gives a window without a title the program's name in _NET_WM_NAME,
// the name most desktops show (WM_NAME, which older window managers read,
// stays empty). The empty title is put back there.
void KeepEmptyTitleEmpty(QWidget& window) {
#ifdef ZORV_HAVE_XCB
  if (!window.windowTitle().isEmpty() || !window.testAttribute(Qt::WA_WState_Created))
    return;
  const auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr)
    return;
  const xcb_atom_t name = AtomNamed(connection, "_NET_WM_NAME");
  const xcb_atom_t utf8 = AtomNamed(connection, "UTF8_STRING");
  if (name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
    return;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      name, utf8, 8, 0, nullptr);
  xcb_flush(connection);
#else
  (void)window;
#endif
}

// What a screen reader learns of a themed window: a main window or a
// dialog, and whether it is modal.
class ThemedWindowAccessible : public QAccessibleWidget {
 public:
  explicit ThemedWindowAccessible(ThemedWindow& window)
      : QAccessibleWidget(&window, QAccessible::Dialog) {}

  QAccessible::Role role() const override {
    return themed().isMainWindow() ? QAccessible::Window : QAccessible::Dialog;
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.modal = themed().isModal();
    return state;
  }

 private:
  ThemedWindow& themed() const { return *static_cast<ThemedWindow*>(widget()); }
};

QAccessibleInterface* AccessibleOfThemedWindow(const QString&, QObject* object) {
  auto* window = qobject_cast<ThemedWindow*>(object);
  return window != nullptr ? new ThemedWindowAccessible(*window) : nullptr;
}

}  // namespace

ThemedWindow::ThemedWindow(std::string windowName, QWidget* parent)
    : QDialog(parent), windowName_(std::move(windowName)) {
  static const bool accessibleInstalled = [] {
    QAccessible::installFactory(AccessibleOfThemedWindow);
    return true;
  }();
  (void)accessibleInstalled;
  WindowNamesOfThread().push_back(windowName_);
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::commitDataRequest, this, &ThemedWindow::answerLogOffQuestion);
  }
}

ThemedWindow::~ThemedWindow() {
  auto& names = WindowNamesOfThread();
  // The newest entry of this name is ours: windows of one name may nest.
  auto it = std::find(names.rbegin(), names.rend(), windowName_);
  if (it != names.rend()) {
    names.erase(std::next(it).base());
  }
}

const std::vector<std::string>& ThemedWindow::OpenWindowNames() {
  return WindowNamesOfThread();
}

void ThemedWindow::answerLogOffQuestion(QSessionManager&) {
  // Not cancelling the request is the yes; the window keeps no data that
  // would need saving first.
}

void ThemedWindow::Open() {
  showPlaced();
}

void ThemedWindow::setPlacement(const PlacementRules& rules, platform::IniFile* file) {
  placementRules_ = rules;
  placement_ = KeptPlacement(file, rules.section, rules.resizable);
}

void ThemedWindow::showPlaced() {
  const bool positionSaved = placement_.HasSavedPlace();
  const bool restored = placement_.Restore(*this);
  ShowThemed();
  const bool placed =
      placementRules_.placedWhen == PlacedWhen::PositionSaved ? positionSaved : restored;
  placement_.Settle(*this, placed, placementRules_.unplaced);
}

void ThemedWindow::done(int result) {
  if (placementRules_.savedOnClose) {
    const bool saving = placement_.SavesOnClose();
    placement_.SaveOnClose(*this);
    if (saving)
      placementSaved(*placement_.file());
  }
  QDialog::done(result);
}

void ThemedWindow::placementSaved(platform::IniFile&) {}

bool ThemedWindow::IsRunning(const std::string& windowName) {
  const auto& running = RunningWindowsOfThread();
  return std::find(running.begin(), running.end(), windowName) != running.end();
}

int ThemedWindow::Run() {
  // A second click, key or timer that reaches the opener while the first
  // copy is opening or open gets no window of its own.
  if (IsRunning(windowName_))
    return kRefused;
  auto& running = RunningWindowsOfThread();
  running.push_back(windowName_);
  struct Leave {
    std::vector<std::string>& running;
    ~Leave() { running.pop_back(); }
  } leave{running};
  // Modality has to be set before the window is first shown: QDialog's
  // exec() on a window that Open() has already shown would leave it
  // modeless.
  setWindowModality(Qt::ApplicationModal);
  Open();
  return QDialog::exec();
}

void ThemedWindow::setVisible(bool visible) {
  // A window without a place of its own goes where QDialog would put it
  // (over its parent), as a restored place is put. QDialog's own placing
  // leaves the window counted as unplaced, and a window manager then takes
  // the place as the inside's where a restored one is the frame's: the
  // first saved place would differ from every later one by the frame.
  // Qt's place may leave the frame's right and lower edge off the screen.
  if (visible && !isVisible() && !testAttribute(Qt::WA_Moved)) {
    adjustPosition(parentWidget());
    MoveFrameOntoDesktop(*this);
  }
  QDialog::setVisible(visible);
}

void ThemedWindow::open() {
  // Modal without blocking, as QDialog's open() is; application-modal like
  // every window opened over the calculator.
  setWindowModality(Qt::ApplicationModal);
  Open();
}

int ThemedWindow::exec() {
  return Run();
}

void ThemedWindow::ShowThemed() {
  // Both icons are set before the window exists on the display, and the
  // program-wide one only when it changes: setting it sends the icon of
  // every window to the display again.
  const QIcon programIcon = ProgramIcon();
  if (QApplication::windowIcon().cacheKey() != programIcon.cacheKey())
    QApplication::setWindowIcon(programIcon);
  if (!hasOwnIcon_) {
    setWindowIcon(programIcon);
  }
  show();
  KeepEmptyTitleEmpty(*this);
}

bool ThemedWindow::setWallpaper(const std::string& name) {
  if (name == wallpaper_) {
    return false;
  }
  wallpaper_ = name;
  wallpaperIsVector_ = IsVectorImage(name);
  // A one-pixel drawing tells a sound vector image file from a broken one;
  // the built-in images need no drawing for it.
  wallpaperImage_ = name.empty() || wallpaperIsVector_ ? QPixmap() : LoadPixmap(name);
  wallpaperFound_ = wallpaperIsVector_
                        ? IsBuiltInImage(name) || !LoadPixmap(name, QSize(1, 1)).isNull()
                        : !wallpaperImage_.isNull();
  scaledWallpaper_ = QPixmap();
  update();
  return true;
}

bool ThemedWindow::setWallpaperTiled(bool tiled) {
  if (tiled == tiled_) {
    return false;
  }
  tiled_ = tiled;
  scaledWallpaper_ = QPixmap();
  update();
  return true;
}

bool ThemedWindow::setIconName(const std::string& name) {
  if (name == iconName_) {
    return false;
  }
  iconName_ = name;
  const QIcon icon = LoadIcon(name);
  // A missing image keeps the platform's default icon.
  hasOwnIcon_ = !icon.isNull();
  setWindowIcon(icon);
  return true;
}

bool ThemedWindow::setDoubleBuffered(bool on) {
  if (on == doubleBuffered_) {
    return false;
  }
  doubleBuffered_ = on;
  return true;
}

bool ThemedWindow::setLazyDisplay(bool on) {
  if (on == lazy_) {
    return false;
  }
  lazy_ = on;
  scaledWallpaper_ = QPixmap();
  return true;
}

QPixmap ThemedWindow::wallpaperFor(QSize size) {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = size * ratio;
  if (!scaledWallpaper_.isNull() && scaledWallpaper_.size() == pixels) {
    return scaledWallpaper_;
  }
  if (wallpaperIsVector_ && !lazy_) {
    scaledWallpaper_ = VectorWallpaperAt(wallpaper_, pixels, ratio);
  } else {
    scaledWallpaper_ = wallpaperPicture().scaled(
        pixels, Qt::IgnoreAspectRatio, lazy_ ? Qt::FastTransformation : Qt::SmoothTransformation);
  }
  scaledWallpaper_.setDevicePixelRatio(ratio);
  return scaledWallpaper_;
}

const QPixmap& ThemedWindow::wallpaperPicture() {
  if (wallpaperImage_.isNull() && wallpaperFound_)
    wallpaperImage_ = LoadPixmap(wallpaper_);
  return wallpaperImage_;
}

void ThemedWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowTitleChange)
    KeepEmptyTitleEmpty(*this);
}

void ThemedWindow::paintEvent(QPaintEvent* event) {
  if (!wallpaperFound_) {
    QDialog::paintEvent(event);
    return;
  }
  QPainter painter(this);
  if (tiled_) {
    painter.drawTiledPixmap(rect(), wallpaperPicture());
  } else {
    painter.drawPixmap(rect(), wallpaperFor(size()));
  }
}

}  // namespace zorv::windows
