#include "windows/kit/ThemedWindow.h"

#include <QApplication>
#include <QPainter>
#include <QSessionManager>
#include <algorithm>

#include "windows/kit/Images.h"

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

}  // namespace

ThemedWindow::ThemedWindow(std::string windowName, QWidget* parent)
    : QDialog(parent), windowName_(std::move(windowName)) {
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
  ShowThemed();
}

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

void ThemedWindow::open() {
  Open();
}

int ThemedWindow::exec() {
  return Run();
}

void ThemedWindow::ShowThemed() {
  show();
  const QIcon programIcon = ProgramIcon();
  QApplication::setWindowIcon(programIcon);
  if (!hasOwnIcon_) {
    setWindowIcon(programIcon);
  }
}

bool ThemedWindow::setWallpaper(const std::string& name) {
  if (name == wallpaper_) {
    return false;
  }
  wallpaper_ = name;
  wallpaperIsVector_ = IsVectorImage(name);
  // A one-pixel drawing tells a sound vector image from a broken one.
  wallpaperImage_ = name.empty() || wallpaperIsVector_ ? QPixmap() : LoadPixmap(name);
  wallpaperFound_ =
      wallpaperIsVector_ ? !LoadPixmap(name, QSize(1, 1)).isNull() : !wallpaperImage_.isNull();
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
    scaledWallpaper_ = LoadPixmap(wallpaper_, pixels);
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
