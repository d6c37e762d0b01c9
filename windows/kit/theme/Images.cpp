#include "windows/kit/theme/Images.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QSaveFile>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <future>
#include <vector>

#include "resources/ImagePrefix.h"
#include "windows/kit/services/Latin1Text.h"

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

// Draws into an image, which any thread may do.
QImage RenderSvgImage(const QString& path, QSize size) {
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) {
    return {};
  }
  if (size.isEmpty()) {
    size = renderer.defaultSize();
  }
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

QPixmap RenderSvg(const QString& path, QSize size) {
  return QPixmap::fromImage(RenderSvgImage(path, size), Qt::NoOpaqueDetection);
}

bool IsSvgFile(const QString& path) {
  return path.endsWith(".svg", Qt::CaseInsensitive);
}

// Drawings kept on disk: a header (a mark, the width, the height) and the
// rows of premultiplied ARGB pixels, exactly as drawn.
constexpr char kDrawingMark[] = "ZORVDRAW1";
// Smaller drawings cost less to draw than to read. The larger sizes of a
// window's icon (64 and 128 pixels, sent to the display by every window
// that opens) are kept too.
constexpr int kLeastKeptArea = 64 * 64;
constexpr int kKeptDrawings = 32;

struct KeptDrawings {
  QString directory;  // empty: nothing kept
  QSet<QString> written;
};

KeptDrawings& Kept() {
  static KeptDrawings kept;
  return kept;
}

// The file of one drawing, or "" when drawings of it are not kept. Only the
// GUI thread keeps drawings.
QString KeptDrawingFile(const QString& path, QSize size) {
  const KeptDrawings& kept = Kept();
  if (kept.directory.isEmpty() || !path.startsWith(QLatin1Char(':')) ||
      size.width() * size.height() < kLeastKeptArea || qApp == nullptr ||
      QThread::currentThread() != qApp->thread())
    return {};
  QFile image(path);
  if (!image.open(QIODevice::ReadOnly))
    return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(image.readAll());
  hash.addData(QByteArray(qVersion()));
  hash.addData(QSysInfo::buildAbi().toLatin1());
  return QStringLiteral("%1/%2-%3x%4.argb")
      .arg(kept.directory, QString::fromLatin1(hash.result().toHex().left(32)))
      .arg(size.width())
      .arg(size.height());
}

QPixmap ReadKeptDrawing(const QString& file, QSize size) {
  QFile kept(file);
  if (!kept.open(QIODevice::ReadOnly))
    return {};
  QDataStream in(&kept);
  QByteArray mark(sizeof kDrawingMark - 1, '\0');
  qint32 width = 0;
  qint32 height = 0;
  if (in.readRawData(mark.data(), static_cast<int>(mark.size())) != mark.size() ||
      mark != kDrawingMark)
    return {};
  in >> width >> height;
  if (in.status() != QDataStream::Ok || QSize(width, height) != size)
    return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  const int rowBytes = width * 4;
  for (int y = 0; y < height; ++y) {
    if (in.readRawData(reinterpret_cast<char*>(image.scanLine(y)), rowBytes) != rowBytes)
      return {};
  }
  // As drawn: an opaque drawing would otherwise lose its alpha channel.
  return QPixmap::fromImage(std::move(image), Qt::NoOpaqueDetection);
}

// Writes the drawing (once per run) and drops all but the newest drawings.
void KeepDrawing(const QString& file, const QPixmap& drawing) {
  KeptDrawings& kept = Kept();
  if (kept.written.contains(file))
    return;
  kept.written.insert(file);
  const QImage image = drawing.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly))
    return;
  QDataStream stream(&out);
  stream.writeRawData(kDrawingMark, sizeof kDrawingMark - 1);
  stream << qint32(image.width()) << qint32(image.height());
  for (int y = 0; y < image.height(); ++y)
    stream.writeRawData(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
  if (stream.status() != QDataStream::Ok || !out.commit())
    return;
  QFileInfoList drawings =
      QDir(kept.directory).entryInfoList({QStringLiteral("*.argb")}, QDir::Files, QDir::Time);
  while (drawings.size() > kKeptDrawings)
    QFile::remove(drawings.takeLast().filePath());
}

// Drawings started ahead on threads of their own (PrepareDrawing), until a
// window takes them. Only the GUI thread prepares and takes them.
struct PreparedDrawing {
  QString path;
  QSize size;
  std::future<QImage> image;
};

std::vector<PreparedDrawing>& PreparedDrawings() {
  static std::vector<PreparedDrawing> prepared;
  return prepared;
}

// The prepared drawing of `path` at `size`, waited for; null when none was
// prepared.
QPixmap TakePreparedDrawing(const QString& path, QSize size) {
  std::vector<PreparedDrawing>& prepared = PreparedDrawings();
  for (auto entry = prepared.begin(); entry != prepared.end(); ++entry) {
    if (entry->path == path && entry->size == size) {
      QImage image = entry->image.get();
      prepared.erase(entry);
      return QPixmap::fromImage(std::move(image), Qt::NoOpaqueDetection);
    }
  }
  return {};
}

// A vector image drawn at `size`, read from the kept drawings when it is
// there.
QPixmap DrawSvg(const QString& path, QSize size) {
  const QString file = KeptDrawingFile(path, size);
  if (file.isEmpty())
    return RenderSvg(path, size);
  QPixmap drawing = TakePreparedDrawing(path, size);
  if (!drawing.isNull()) {
    // Kept once the window has shown it.
    QTimer::singleShot(0, qApp, [file, drawing] { KeepDrawing(file, drawing); });
    return drawing;
  }
  drawing = ReadKeptDrawing(file, size);
  if (drawing.isNull()) {
    drawing = RenderSvg(path, size);
    if (!drawing.isNull())
      KeepDrawing(file, drawing);
  }
  return drawing;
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
      normal = DrawSvg(path_, size);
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
    return DrawSvg(path, size);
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

void PrepareDrawing(std::string_view name, QSize size) {
  const QString path = ResolveImage(name);
  if (!IsSvgFile(path) || !path.startsWith(QLatin1Char(':')))
    return;
  const QString file = KeptDrawingFile(path, size);
  if (file.isEmpty() || QFileInfo::exists(file))
    return;
  std::vector<PreparedDrawing>& prepared = PreparedDrawings();
  for (const PreparedDrawing& entry : prepared) {
    if (entry.path == path && entry.size == size)
      return;
  }
  // A drawing nobody took is waited for before the application's end, while
  // the resources it reads still exist.
  static const bool cleared = [] {
    qAddPostRoutine([] { PreparedDrawings().clear(); });
    return true;
  }();
  (void)cleared;
  try {
    prepared.push_back({path, size, std::async(std::launch::async, RenderSvgImage, path, size)});
  } catch (const std::system_error&) {
    // No thread to spare: the window draws it when it shows.
  }
}

bool IsBuiltInImage(std::string_view name) {
  return ResolveImage(name).startsWith(QLatin1Char(':'));
}

QIcon ProgramIcon() {
  if (qApp == nullptr || QThread::currentThread() != qApp->thread())
    return LoadIcon("~CALC.ICO");
  static const QIcon icon = LoadIcon("~CALC.ICO");
  return icon;
}

void KeepDrawingsIn(const QString& directory) {
  Kept().directory.clear();
  if (directory.isEmpty() || !QDir().mkpath(directory))
    return;
  // The drawings are the user's own.
  QFile::setPermissions(directory,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  Kept().directory = QDir(directory).absolutePath();
}

}  // namespace zorv::windows
