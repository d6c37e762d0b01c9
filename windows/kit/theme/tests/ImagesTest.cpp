// Built-in images by their names, image files, and the Latin-1 text boundary.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QTest>

#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/theme/Images.h"

using namespace zorv::windows;

class ImagesTest : public QObject {
  Q_OBJECT

 private slots:
  void everyNameTheProgramUsesHasAnImage() {
    const char* names[] = {
        "~CALC.ICO",     "Help256.ico",   "TASKL.ICO",     "Toolbox.ico",   "CLOSE.ICO",
        "OK.ICO",        "Cancel.ico",    "LOOKUP.ICO",    "~CheckOn.ico",  "~CheckOff.ico",
        "~CONFIRM.ICO",  "~NotePin.ico",  "~PinNote2.ico", "~PinNote3.ico", "~PinNote4.ico",
        "~PinNote5.ico", "~PinNote6.ico", "~Red.bmp",      "~Yellow.bmp",   "~Orange.bmp",
        "~Green.bmp",    "~Blue.bmp",     "~Purple.bmp",   "~toolbar.bmp",  "~Logo"};
    for (const char* name : names) {
      QVERIFY2(!LoadIcon(name).isNull(), name);
      const QPixmap pixmap = LoadPixmap(name, QSize(48, 48));
      QVERIFY2(!pixmap.isNull(), name);
      QCOMPARE(pixmap.size(), QSize(48, 48));
      QVERIFY2(IsVectorImage(name), name);
    }
    // Every image in the resources is a valid picture, and all are named above.
    const QStringList files = QDir(":/images").entryList();
    QCOMPARE(files.size(), static_cast<qsizetype>(std::size(names)));
    for (const QString& file : files) {
      QVERIFY2(!QImage(":/images/" + file).isNull(), qPrintable(file));
    }
  }

  // A kept drawing is read back pixel for pixel as drawn; a damaged one is
  // drawn again; small drawings and images from files are not kept; only
  // the newest drawings stay.
  void keptDrawingsGiveThePixelsAsDrawn() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString kept = directory.filePath("drawings");
    const QSize size(300, 200);
    const QImage drawn = LoadPixmap("~Red.bmp", size).toImage();
    KeepDrawingsIn(kept);
    QCOMPARE(LoadPixmap("~Red.bmp", size).toImage(), drawn);
    const QStringList files = QDir(kept).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QCOMPARE(LoadPixmap("~Red.bmp", size).toImage(), drawn);
    QFile file(QDir(kept).filePath(files.front()));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(file.size() / 2));
    file.close();
    QCOMPARE(LoadPixmap("~Red.bmp", size).toImage(), drawn);
    // A drawing kept under a name with another size is not taken for this one.
    QVERIFY(QFile::copy(QDir(kept).filePath(files.front()),
                        QDir(kept).filePath(QString(files.front()).replace("300x200", "301x200"))));
    QCOMPARE(LoadPixmap("~Red.bmp", QSize(301, 200)).size(), QSize(301, 200));
    LoadPixmap("~CALC.ICO", QSize(32, 32));
    // The large sizes of an icon, which every window sends to the display.
    QPixmapCache::clear();
    const QImage icon = LoadIcon("~NotePin.ico").pixmap(QSize(128, 128)).toImage();
    QCOMPARE(QDir(kept).entryList({"*-128x128.argb"}, QDir::Files).size(), 1);
    QPixmapCache::clear();
    QCOMPARE(LoadIcon("~NotePin.ico").pixmap(QSize(128, 128)).toImage(), icon);
    for (int width = 200; width < 240; ++width)
      LoadPixmap("~Blue.bmp", QSize(width, 120));
    QCOMPARE(QDir(kept).entryList(QDir::Files).size(), 32);
    KeepDrawingsIn({});
    QVERIFY(QFileInfo(kept).permissions().testFlag(QFileDevice::ReadOwner));
    QVERIFY(!QFileInfo(kept).permissions().testFlag(QFileDevice::ReadOther));
  }

  // A drawing prepared ahead gives the window the pixels it would have drawn
  // itself, and is kept once the window has shown it.
  void preparedDrawingIsTheDrawingAndIsKept() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString kept = directory.filePath("drawings");
    const QSize size(250, 180);
    const QImage drawn = LoadPixmap("~Green.bmp", size).toImage();
    KeepDrawingsIn(kept);
    PrepareDrawing("~Green.bmp", size);
    QCOMPARE(LoadPixmap("~Green.bmp", size).toImage(), drawn);
    QCOMPARE(QDir(kept).entryList(QDir::Files).size(), 0);
    QTRY_COMPARE(QDir(kept).entryList(QDir::Files).size(), 1);
    QPixmapCache::clear();
    QCOMPARE(LoadPixmap("~Green.bmp", size).toImage(), drawn);
    // Nothing is prepared from a file, or when drawings are not kept.
    KeepDrawingsIn({});
    PrepareDrawing("~Green.bmp", QSize(251, 180));
    QCOMPARE(LoadPixmap("~Green.bmp", QSize(251, 180)).size(), QSize(251, 180));
  }

  void builtInNamesIgnoreCaseAndExtension() {
    QCOMPARE(BuiltInImagePath("~calc.ico"), QString(":/images/calc.svg"));
    QCOMPARE(BuiltInImagePath("~CALC"), QString(":/images/calc.svg"));
    QCOMPARE(BuiltInImagePath("~Nothing.ico"), QString());
    QVERIFY(IsBuiltInImageName("~Red.bmp"));
    QVERIFY(!IsBuiltInImageName("Red.bmp"));
    QVERIFY(LoadIcon("").isNull());
    QVERIFY(LoadPixmap("~Nothing.bmp").isNull());
  }

  // Every icon made of the program image shares one drawing per size, and
  // draws it right.
  void programIconIsDrawnOncePerSize() {
    const QPixmap first = ProgramIcon().pixmap(32, 32);
    const QPixmap again = LoadIcon("CALC.ICO").pixmap(32, 32);
    QVERIFY(!first.isNull());
    QCOMPARE(first.size(), QSize(32, 32));
    QCOMPARE(again.cacheKey(), first.cacheKey());
    QVERIFY(ProgramIcon().pixmap(48, 48).cacheKey() != first.cacheKey());
    QCOMPARE(first.toImage(), LoadPixmap("~CALC.ICO", QSize(32, 32)).toImage());
    QVERIFY(!ProgramIcon().pixmap(QSize(16, 16), QIcon::Disabled).isNull());
  }

  void imageFilesLoadByPath() {
    QTemporaryDir dir;
    QImage picture(3, 5, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString path = dir.filePath("CALC.ICO.bmp");
    QVERIFY(picture.save(path, "BMP"));
    QCOMPARE(LoadPixmap(path.toStdString()).size(), QSize(3, 5));
    QVERIFY(!LoadIcon(path.toStdString()).isNull());
    QVERIFY(!IsVectorImage(path.toStdString()));
    QVERIFY(LoadPixmap(dir.filePath("missing.bmp").toStdString()).isNull());
    QVERIFY(LoadIcon(dir.filePath("missing.ico").toStdString()).isNull());
    // A missing file is not replaced by the built-in image of the same name.
    QVERIFY(LoadPixmap(dir.filePath("Red.bmp").toStdString()).isNull());
    QVERIFY(LoadIcon(dir.filePath("NotePin.ico").toStdString()).isNull());
    QVERIFY(LoadIcon("WALLS\\NotePin.ico").isNull());
  }

  void latin1TextAtTheWidgetBoundary() {
    QCOMPARE(ToQString("caf\xE9 \xB5"), QString::fromUtf8("café µ"));
    QCOMPARE(ToLatin1(QString::fromUtf8("café µ")), std::string("caf\xE9 \xB5"));
    // Windows-1252 beyond Latin-1 has bytes too; outside it: one '?' per
    // character, also for one outside the BMP.
    QCOMPARE(ToLatin1(QString::fromUtf8("3 € \U0001F600!")), std::string("3 \x80 ?!"));
    QCOMPARE(ToQString("\x80\x93\x9F\x81"), QString::fromUtf8("€“Ÿ\u0081"));
    QCOMPARE(ToLatin1(QString::fromUtf8("Ω\u0080")), std::string("??"));
    const std::string every = [] {
      std::string bytes;
      for (int c = 1; c < 256; ++c) {
        bytes.push_back(static_cast<char>(c));
      }
      return bytes;
    }();
    QCOMPARE(ToLatin1(ToQString(every)), every);
  }
};

QTEST_MAIN(ImagesTest)
#include "ImagesTest.moc"
