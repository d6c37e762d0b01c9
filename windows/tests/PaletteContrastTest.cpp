// Every window of the screenshot set, in each theme, rendered under the
// toolkit's default palette and under a dark desktop palette: the text of
// every label, button, check box, entry and list row stands out from what is
// behind it by a contrast of at least 4.5:1.
//
// The background is read from the rendered pixels (the most common colour of
// the control's area, so wallpapers and frame fills count). The text colour is
// the palette colour the control paints its text with; list cells are painted
// by delegates from the model's colours, so there the text is the rendered
// pixel that differs most from the cell's background.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QToolButton>
#include <optional>

#include "settings/ThemeRecord.h"
#include "windows/kit/theme/Theme.h"
#include "windows/tests/WindowGallery.h"

using namespace zorv::windows;

namespace {

constexpr double kLeastContrast = 4.5;

// A dark desktop scheme as desktops ship it: light text on dark grey.
QPalette DarkDesktopPalette() {
  const QColor window(0x31, 0x36, 0x3b);
  const QColor base(0x23, 0x26, 0x29);
  const QColor text(0xfc, 0xfc, 0xfc);
  QPalette palette(text, window, window.lighter(130), window.darker(130), window.darker(110), text,
                   text, base, window);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
  palette.setColor(QPalette::HighlightedText, text);
  palette.setColor(QPalette::ToolTipBase, window);
  palette.setColor(QPalette::ToolTipText, text);
  return palette;
}

double Contrast(QRgb a, QRgb b) {
  return ContrastRatio(QColor(a), QColor(b));
}

QRect Pixels(const QImage& shot, const QRect& area) {
  const qreal ratio = shot.devicePixelRatio();
  return QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toRect() &
         shot.rect();
}

// Wallpapers and button faces shade from pixel to pixel, so colours are
// counted in buckets of near ones. Pixels in the text colour's own bucket are
// the text; when nothing else is there, the text is on its own colour.
int BucketOf(QRgb colour) {
  return (qRed(colour) >> 3) << 10 | (qGreen(colour) >> 3) << 5 | (qBlue(colour) >> 3);
}

QRgb BackgroundColour(const QImage& shot, const QRect& area, std::optional<QRgb> text) {
  struct Bucket {
    int count = 0;
    qint64 red = 0, green = 0, blue = 0;
  };
  QHash<int, Bucket> buckets;
  const QRect pixels = Pixels(shot, area);
  for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
      const QRgb colour = shot.pixel(x, y);
      if (text && BucketOf(colour) == BucketOf(*text))
        continue;
      Bucket& bucket = buckets[BucketOf(colour)];
      ++bucket.count;
      bucket.red += qRed(colour);
      bucket.green += qGreen(colour);
      bucket.blue += qBlue(colour);
    }
  }
  const Bucket* most = nullptr;
  for (const Bucket& bucket : buckets) {
    if (most == nullptr || bucket.count > most->count)
      most = &bucket;
  }
  if (most == nullptr)
    return text.value_or(0);
  return qRgb(int(most->red / most->count), int(most->green / most->count),
              int(most->blue / most->count));
}

QRgb FarthestColour(const QImage& shot, const QRect& area, QRgb from) {
  QRgb farthest = from;
  const QRect pixels = Pixels(shot, area);
  for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
      const QRgb colour = shot.pixel(x, y);
      if (Contrast(colour, from) > Contrast(farthest, from))
        farthest = colour;
    }
  }
  return farthest;
}

QColor PaintedText(const QWidget& control, QPalette::ColorRole role) {
  const QPalette::ColorGroup group =
      control.isActiveWindow() ? QPalette::Active : QPalette::Inactive;
  return control.palette().color(group, role);
}

struct Sample {
  QString what;
  QColor text;
  QRect area;  // in window coordinates
};

// The text a control shows and where, or nothing for controls without text
// of their own. Disabled controls are left out, as contrast rules do.
std::optional<Sample> SampleOf(QWidget& window, QWidget& control) {
  const QRect area(control.mapTo(&window, QPoint(0, 0)), control.size());
  const QString name = Describe(&control);
  if (auto* label = qobject_cast<QLabel*>(&control)) {
    if (label->text().trimmed().isEmpty())
      return std::nullopt;
    return Sample{name, PaintedText(*label, label->foregroundRole()), area};
  }
  if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    const auto* tool = qobject_cast<QToolButton*>(button);
    if (button->text().isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
      return std::nullopt;
    // Inside the button's frame and focus ring.
    return Sample{name, PaintedText(*button, button->foregroundRole()),
                  area.adjusted(3, 3, -3, -3)};
  }
  if (auto* entry = qobject_cast<QLineEdit*>(&control))
    return Sample{name, PaintedText(*entry, QPalette::Text), area.adjusted(3, 3, -3, -3)};
  if (auto* box = qobject_cast<QPlainTextEdit*>(&control)) {
    const QRect inside(box->viewport()->mapTo(&window, QPoint(0, 0)), box->viewport()->size());
    return Sample{name, PaintedText(*box, QPalette::Text), inside};
  }
  if (auto* group = qobject_cast<QGroupBox*>(&control)) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                       QStyle::SC_GroupBoxLabel, group);
    return Sample{name, PaintedText(*group, QPalette::WindowText),
                  title.translated(area.topLeft())};
  }
  return std::nullopt;
}

QString Problem(int theme, const char* picture, const QString& what, QRgb text, QRgb back) {
  return QStringLiteral("theme %1, %2: %3 text %4 on %5, contrast %6")
      .arg(QString::number(theme), QString::fromLatin1(picture), what, QColor(text).name(),
           QColor(back).name())
      .arg(Contrast(text, back), 0, 'f', 2);
}

QStringList ContrastProblems(QWidget& window, const char* picture, int theme, int& samples) {
  const QImage shot = window.grab().toImage();
  QStringList problems;
  for (QWidget* control : window.findChildren<QWidget*>()) {
    if (!control->isVisibleTo(&window) || !control->isEnabled())
      continue;
    if (const std::optional<Sample> sample = SampleOf(window, *control)) {
      ++samples;
      const QRgb text = sample->text.rgb();
      const QRgb back = BackgroundColour(shot, sample->area, text);
      if (Contrast(text, back) < kLeastContrast)
        problems << Problem(theme, picture, sample->what, text, back);
    }
    auto* list = qobject_cast<QAbstractItemView*>(control);
    if (list == nullptr || qobject_cast<QHeaderView*>(list) != nullptr || list->model() == nullptr)
      continue;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      for (int column = 0; column < list->model()->columnCount(); ++column) {
        const QModelIndex index = list->model()->index(row, column);
        const QRect cell = list->visualRect(index) & list->viewport()->rect();
        // A row cut by the bottom edge may show no text at all.
        if (cell.height() < list->fontMetrics().height() ||
            index.data().toString().trimmed().isEmpty())
          continue;
        ++samples;
        const QRect area = cell.translated(list->viewport()->mapTo(&window, QPoint(0, 0)));
        // The cell's fill is its most common colour; the text the pixel
        // farthest from it.
        const QRgb back = BackgroundColour(shot, area, std::nullopt);
        const QRgb text = FarthestColour(shot, area.adjusted(1, 1, -1, -1), back);
        if (Contrast(text, back) < kLeastContrast)
          problems << Problem(
              theme, picture,
              QStringLiteral("%1 row %2 column %3").arg(list->objectName()).arg(row).arg(column),
              text, back);
      }
    }
  }
  return problems;
}

}  // namespace

class PaletteContrastTest : public QObject {
  Q_OBJECT

 private slots:
  void textIsReadableInEveryThemeUnderEveryPalette_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("default palette") << false;
    QTest::newRow("dark desktop palette") << true;
  }

  void textIsReadableInEveryThemeUnderEveryPalette() {
    QFETCH(bool, dark);
    struct RestorePalette {
      QPalette desktop = QApplication::palette();
      ~RestorePalette() { QApplication::setPalette(desktop); }
    } restore;
    if (dark)
      QApplication::setPalette(DarkDesktopPalette());
    int samples = 0;
    bool readable = true;
    for (int theme = 1; theme <= zorv::settings::kUserThemeCount; ++theme) {
      readable = NoProblemInEveryWindow(theme,
                                        [&](QWidget& window, const char* picture) {
                                          return ContrastProblems(window, picture, theme, samples);
                                        }) &&
                 readable;
    }
    QVERIFY(samples > 100);
    QVERIFY2(readable, "see the warnings above");
  }
};

QTEST_MAIN(PaletteContrastTest)
#include "PaletteContrastTest.moc"
