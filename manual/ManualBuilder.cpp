// Turns the Markdown manual into a PDF: zorv_manual_builder <Manual.md> <Zorv.Pdf>.
// Tables get ruled cells and a shaded heading row, code a fixed-pitch face,
// and the title page the program's logo. With SOURCE_DATE_EPOCH set, the
// PDF records that time as its creation date, so every build of one source
// gives the same file.

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTimeZone>
#include <cstdio>

namespace {

constexpr const char* kLogoResource = ":/images/logo.svg";
const QColor kInk(0x2F, 0x3A, 0x4A);
const QColor kHeadingShade(0xE8, 0xF1, 0xFB);
const QColor kRule(0xC9, 0xCE, 0xD6);

void StyleTable(QTextTable& table) {
  QTextTableFormat format = table.format();
  format.setBorder(1);
  format.setBorderBrush(kRule);
  format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  format.setBorderCollapse(true);
  format.setCellPadding(3);
  format.setCellSpacing(0);
  format.setTopMargin(4);
  format.setBottomMargin(8);
  format.setHeaderRowCount(1);  // repeated at the top of the next page
  table.setFormat(format);
  for (int column = 0; column < table.columns(); ++column) {
    QTextTableCell cell = table.cellAt(0, column);
    QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
    cellFormat.setBackground(kHeadingShade);
    cell.setFormat(cellFormat);
  }
}

void StyleTables(QTextFrame& frame) {
  for (QTextFrame* child : frame.childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) {
      StyleTable(*table);
    }
    StyleTables(*child);
  }
}

// Headings in the program's ink colour, with some room above them.
void StyleHeadings(QTextDocument& document) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const int level = block.blockFormat().headingLevel();
    if (level == 0) {
      continue;
    }
    QTextCursor cursor(block);
    QTextBlockFormat blockFormat = block.blockFormat();
    blockFormat.setTopMargin(level == 1 ? 18 : 10);
    blockFormat.setBottomMargin(4);
    if (level == 1 && block.blockNumber() > 0) {
      blockFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    }
    cursor.setBlockFormat(blockFormat);
    cursor.select(QTextCursor::BlockUnderCursor);
    QTextCharFormat charFormat;
    charFormat.setForeground(kInk);
    cursor.mergeCharFormat(charFormat);
  }
}

void InsertLogo(QTextDocument& document) {
  QSvgRenderer renderer{QString(kLogoResource)};
  if (!renderer.isValid()) {
    return;
  }
  // Drawn at four times its size so that it stays crisp in print.
  QImage logo(renderer.defaultSize() * 4, QImage::Format_ARGB32);
  logo.fill(Qt::transparent);
  QPainter painter(&logo);
  renderer.render(&painter);
  painter.end();
  const QUrl name("zorv://logo");
  document.addResource(QTextDocument::ImageResource, name, logo);
  QTextCursor cursor(&document);
  QTextImageFormat image;
  image.setName(name.toString());
  image.setWidth(renderer.defaultSize().width());
  image.setHeight(renderer.defaultSize().height());
  cursor.insertImage(image);
  cursor.insertBlock();
}

// Replaces the creation date that QPdfWriter took from the clock by
// SOURCE_DATE_EPOCH, in place: the writer runs in UTC, so both dates have the
// form yyyyMMddHHmmssZ and the file's offsets stay right.
bool StampCreationDate(const QString& path) {
  bool isNumber = false;
  const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&isNumber);
  if (!isNumber)
    return true;
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite))
    return false;
  const QByteArray bytes = file.readAll();
  const QByteArray key = "/CreationDate (D:";
  const qsizetype start = bytes.indexOf(key);
  if (start < 0)
    return false;
  const qsizetype at = start + key.size();
  const QByteArray stamp = QDateTime::fromSecsSinceEpoch(epoch, QTimeZone::utc())
                               .toString(QStringLiteral("yyyyMMddHHmmss'Z'"))
                               .toLatin1();
  if (bytes.indexOf(')', at) != at + stamp.size())
    return false;
  return file.seek(at) && file.write(stamp) == stamp.size();
}

}  // namespace

int main(int argc, char** argv) {
  // The PDF writer takes the local time, and its fonts in hash order.
  qputenv("TZ", "UTC");
  QHashSeed::setDeterministicGlobalSeed();
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: zorv_manual_builder <Manual.md> <Zorv.Pdf>\n");
    return 2;
  }
  QFile source(QString::fromLocal8Bit(argv[1]));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "zorv_manual_builder: cannot read %s\n", argv[1]);
    return 1;
  }

  QTextDocument document;
  QFont body("Liberation Sans", 10);
  document.setDefaultFont(body);
  document.setMarkdown(QString::fromUtf8(source.readAll()), QTextDocument::MarkdownDialectGitHub);
  StyleTables(*document.rootFrame());
  StyleHeadings(document);
  InsertLogo(document);

  const QString target = QString::fromLocal8Bit(argv[2]);
  const QString partial = target + ".part";
  {
    QPdfWriter writer(partial);
    writer.setTitle("Zorvik manual");
    writer.setCreator("Zorvik");
    writer.setResolution(300);
    // QTextDocument::print adds margins of its own (2 cm, with the page
    // number in the bottom one), so the writer keeps none.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    document.print(&writer);
  }
  if (!StampCreationDate(partial)) {
    QFile::remove(partial);
    std::fprintf(stderr, "zorv_manual_builder: cannot set the creation date of %s\n", argv[2]);
    return 1;
  }
  // Replace the old manual only once the new one is complete.
  QFile::remove(target);
  if (!QFile::rename(partial, target)) {
    QFile::remove(partial);  // the staged directory holds the manual only
    std::fprintf(stderr, "zorv_manual_builder: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
