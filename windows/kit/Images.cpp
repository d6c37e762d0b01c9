#include "windows/kit/Images.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include "resources/ImagePrefix.h"
#include "windows/kit/Latin1Text.h"

namespace zorv::windows {

namespace {

// "~CheckOn.ico" -> "checkon": the '~', any folder and the extension go, and
// the case does not matter.
QString BuiltInKey(std::string_view name) {
  if (!name.empty() && name.front() == '~') {
    name.remove_prefix(1);
  }
  QString key = QFileInfo(ToQString(name)).completeBaseName().toLower();
  return key;
}

QPixmap RenderSvg(const QString& path, QSize size) {
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) {
    return {};
  }
  if (size.isEmpty()) {
    size = renderer.defaultSize();
  }
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return pixmap;
}

bool IsSvgFile(const QString& path) {
  return path.endsWith(".svg", Qt::CaseInsensitive);
}

// A built-in image as an icon whose renderings live in the application's
// pixmap cache: every window that shows the icon at a size shares the one
// rendering instead of drawing the image again when it opens.
class SharedSvgIconEngine : public QIconEngine {
 public:
  explicit SharedSvgIconEngine(QString path) : path_(std::move(path)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    if (size.isEmpty())
      return {};
    const QString key =
        QStringLiteral("zorv-icon:%1:%2x%3").arg(path_).arg(size.width()).arg(size.height());
    QPixmap normal;
    if (!QPixmapCache::find(key, &normal)) {
      normal = RenderSvg(path_, size);
      QPixmapCache::insert(key, normal);
    }
    if (mode == QIcon::Normal || mode == QIcon::Active || qApp == nullptr)
      return normal;
    QStyleOption option;
    option.palette = QApplication::palette();
    return QApplication::style()->generatedIconPixmap(mode, normal, &option);
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new SharedSvgIconEngine(path_); }
  QString key() const override { return QStringLiteral("zorv-shared-svg"); }

 private:
  QString path_;
};

}  // namespace

bool IsBuiltInImageName(std::string_view name) {
  return !name.empty() && name.front() == '~';
}

QString BuiltInImagePath(std::string_view name) {
  const QString key = BuiltInKey(name);
  if (key.isEmpty()) {
    return {};
  }
  QString path = QString::fromLatin1(resources::ImagePrefix()) + key + ".svg";
  return QFile::exists(path) ? path : QString();
}

namespace {

// A "~" name is a built-in image; so is a plain name such as "CALC.ICO" that
// is not a file of its own but names a built-in image (the windows name their
// icons that way). A path with a folder in it is only ever that file: a
// chosen wallpaper that has gone missing leaves the window without one
// rather than showing a built-in image of the same name.
QString ResolveImage(std::string_view name) {
  if (name.empty()) {
    return {};
  }
  if (IsBuiltInImageName(name)) {
    return BuiltInImagePath(name);
  }
  QString path = ToQString(name);
  if (QFileInfo(path).isFile()) {
    return path;
  }
  if (name.find_first_of("/\\") != std::string_view::npos) {
    return {};
  }
  return BuiltInImagePath(name);
}

}  // namespace

QIcon LoadIcon(std::string_view name) {
  const QString path = ResolveImage(name);
  if (path.isEmpty()) {
    return {};
  }
  if (IsSvgFile(path) && path.startsWith(QLatin1Char(':')))
    return QIcon(new SharedSvgIconEngine(path));
  QIcon icon(path);
  // QIcon reports no sizes for an unreadable file; treat that as not found.
  if (!IsSvgFile(path) && icon.availableSizes().isEmpty()) {
    return {};
  }
  return icon;
}

QPixmap LoadPixmap(std::string_view name, QSize size) {
  const QString path = ResolveImage(name);
  if (path.isEmpty()) {
    return {};
  }
  if (IsSvgFile(path)) {
    return RenderSvg(path, size);
  }
  QImageReader reader(path);
  QImage image = reader.read();
  if (image.isNull()) {
    return {};
  }
  QPixmap pixmap = QPixmap::fromImage(std::move(image));
  if (!size.isEmpty()) {
    pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return pixmap;
}

bool IsVectorImage(std::string_view name) {
  return IsSvgFile(ResolveImage(name));
}

QIcon ProgramIcon() {
  return LoadIcon("~CALC.ICO");
}

}  // namespace zorv::windows
