// The theme operations on real widgets, offscreen.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "windows/kit/theme/FrameBox.h"
#include "windows/kit/theme/Theme.h"
#include "windows/kit/theme/ThemedCheckBox.h"
#include "windows/kit/theme/ThemedWindow.h"

using namespace zorv;
using namespace zorv::windows;

namespace {

// Counts the palette and font changes a widget receives.
class ChangeCounter : public QObject {
 public:
  // Counting starts here, so changes made to the widget before the counter exists are not counted.
  // Tests use this to leave out the first application of a theme.
  explicit ChangeCounter(QWidget& widget) { widget.installEventFilter(this); }
  int palette = 0;
  int font = 0;

 protected:
  // An event filter sees the event before the widget does. Returning false passes it on, so
  // counting never keeps a change from taking effect.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::PaletteChange) {
      ++palette;
    } else if (event->type() == QEvent::FontChange) {
      ++font;
    }
    return false;
  }
};

// reverseText keeps its default here although revText is set. Tests that expect the alternate
// colour (0, 96, 0) have to switch reverseText on themselves.
settings::ThemeRecord RedTheme() {
  settings::ThemeRecord theme;
  theme.id = 1;
  theme.wallpaper = "~Red.bmp";
  theme.icon = "~NotePin.ico";
  theme.bg = MakeColour(255, 181, 181);
  theme.fg = MakeColour(0, 0, 128);
  theme.border = MakeColour(128, 0, 0);
  theme.fontName = "Arial";
  theme.fontStyle = 400;
  theme.fontSize = 9;
  theme.ffontName = "Courier New";
  // The style is a weight plus flags: 700 gives bold and 4096 adds italic, as
  // noteFontChangesOnlyWhenItDiffers() checks.
  theme.ffontStyle = 700 + 4096;
  theme.ffontSize = 11;
  theme.revText = MakeColour(0, 96, 0);
  return theme;
}

// A window that counts how often it was opened.
class CountedWindow : public ThemedWindow {
 public:
  using ThemedWindow::ThemedWindow;
  // Overrides the opening step that the base class reaches from every way of opening, counts it,
  // and then hands on to the base so the window really shows.
  void Open() override {
    ++openings;
    ThemedWindow::Open();
  }
  int openings = 0;
};

// Whether a caller can open the window by QDialog's names.
template <typename Window>
concept OpensByQtsNames = requires(Window& window) {
  // Access is part of the check, so a private exec() makes this requirement false instead of
  // stopping the compilation. The two halves are joined by "or", so the concept is false only when
  // neither exec() nor open() can be called.
  window.exec();
}
|| requires(Window& window) {
  window.open();
};

// Reads the Active group explicitly, so the answer does not depend on whether the window happens
// to be active during the run. The alpha is kept, which the transparency checks rely on.
QColor TextColour(const QWidget& widget, QPalette::ColorRole role) {
  return widget.palette().color(QPalette::Active, role);
}

}  // namespace

// Qt Test runs each private slot as a test of its own, in the order declared, except
// checkIcons_data(), which supplies the rows for checkIcons(). The slots share one QApplication,
// so a slot that changes its state must put it back if others depend on it.
class ThemeTest : public QObject {
  Q_OBJECT

 private slots:
  void coloursConvertBothWays() {
    QCOMPARE(ToQColor(MakeColour(1, 2, 3)), QColor(1, 2, 3));
    QVERIFY(!ToQColor(kColourNone).isValid());
    // Red is the lowest byte: 255 + 181 * 256 + 181 * 65536 = 11908607. "None" travels as an
    // invalid QColor in both directions.
    QCOMPARE(FromQColor(QColor(255, 181, 181)), 11908607);
    QCOMPARE(FromQColor(QColor()), kColourNone);
  }

  void contrastRatiosFollowRelativeLuminance() {
    // The ratio is (lighter + 0.05) / (darker + 0.05), so white on black gives 1.05 / 0.05 = 21.
    // The order of the arguments must not matter, hence the swapped call below.
    QCOMPARE(ContrastRatio(Qt::black, Qt::white), 21.0);
    QCOMPARE(ContrastRatio(Qt::white, Qt::black), 21.0);
    QCOMPARE(ContrastRatio(QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56)), 1.0);
    // The grey has a relative luminance of about 0.184, which gives 1.05 / 0.234, or roughly 4.48.
    // The result is not a round number, so it is compared with a tolerance.
    QVERIFY(std::abs(ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white) - 4.48) < 0.01);
  }

  void themeFontsCarryWeightAndFlags() {
    // The style adds up to 21180: weight 700, italic 4096 and strike-out 16384. No underline flag
    // is included, so underline must stay off.
    const QFont font = ThemeFont("Courier New", 11, 700 + 4096 + 16384);
    // family() returns the name that was asked for, not the font found for it, so this holds on a
    // machine without Courier New.
    QCOMPARE(font.family(), QString("Courier New"));
    QCOMPARE(font.pointSize(), 11);
    QCOMPARE(font.weight(), QFont::Bold);
    QVERIFY(font.italic());
    QVERIFY(!font.underline());
    QVERIFY(font.strikeOut());
    // A style of 0 carries no weight at all and must come out as normal, not as the thinnest
    // weight.
    QCOMPARE(ThemeFont("Arial", 8, 0).weight(), QFont::Normal);
  }

  void noteFontChangesOnlyWhenItDiffers() {
    QWidget window;
    auto* formula = new QPlainTextEdit(&window);
    ChangeCounter counter(*formula);
    const settings::ThemeRecord theme = RedTheme();

    // The flag picks the font: false takes fontName with its style and size, true takes the
    // ffontName set. The second, identical call must cause no further change event, so both
    // counters stay at 1.
    ApplyNoteFont(*formula, false, theme);
    ApplyNoteFont(*formula, false, theme);
    QCOMPARE(counter.font, 1);
    QCOMPARE(counter.palette, 1);
    QCOMPARE(formula->font().family(), QString("Arial"));
    QCOMPARE(formula->font().pointSize(), 9);
    QCOMPARE(TextColour(*formula, QPalette::Text), QColor(0, 0, 128));

    ApplyNoteFont(*formula, true, theme);
    QCOMPARE(counter.font, 2);
    QCOMPARE(counter.palette, 1);  // same colour in both fonts
    QCOMPARE(formula->font().family(), QString("Courier New"));
    QVERIFY(formula->font().italic());
    QCOMPARE(formula->font().weight(), QFont::Bold);
  }

  void fieldColoursShowSelectionReversed() {
    QWidget window;
    auto* entry = new QLineEdit(&window);
    ChangeCounter counter(*entry);
    const settings::ThemeRecord theme = RedTheme();
    // Applied twice on purpose: the second call finds the colours already in place and must not
    // send another palette change.
    ApplyFieldColours(*entry, theme);
    ApplyFieldColours(*entry, theme);
    QCOMPARE(counter.palette, 1);
    QCOMPARE(TextColour(*entry, QPalette::Base), QColor(255, 181, 181));
    // Selected text swaps the two field colours: the background (255, 181, 181) becomes the text,
    // and the foreground (0, 0, 128) becomes the bar behind it.
    QCOMPARE(TextColour(*entry, QPalette::HighlightedText), QColor(255, 181, 181));
    QCOMPARE(TextColour(*entry, QPalette::Highlight), QColor(0, 0, 128));
  }

  void frameBoxSurroundsItsControlAndFollowsIt() {
    QWidget window;
    window.resize(300, 200);
    auto* entry = new QLineEdit(&window);
    entry->setGeometry(40, 30, 120, 20);
    // The window has to be on screen, because isVisible() is false for every child of a hidden
    // window and the visibility checks at the end would then mean nothing.
    window.show();
    const settings::ThemeRecord theme = RedTheme();

    FrameBox& box = AddFrameBox(*entry, {.flat = true}, theme);
    QCOMPARE(&AddFrameBox(*entry, {.flat = true}, theme), &box);  // one box per control
    QCOMPARE(FrameBox::Of(*entry), &box);
    // The box is a sibling of the control rather than its parent. Both geometries are therefore in
    // the window's coordinates and can be compared directly.
    QCOMPARE(box.parentWidget(), &window);
    const QMargins margins = box.margins();
    QVERIFY(margins.left() > 0 && margins.top() > 0);
    QVERIFY(margins.left() > margins.top());  // 2 units across, 1 down
    QCOMPARE(box.geometry(), entry->geometry().marginsAdded(margins));
    QCOMPARE(box.fillColour(), QColor(255, 181, 181));  // the field colours it applied
    QCOMPARE(box.borderColour(), QColor(128, 0, 0));
    // The control's own frame is switched off, so the box's border is the only one drawn.
    QVERIFY(!entry->hasFrame());

    // Only the control is moved, hidden and shown from here on. The box has to follow without
    // another call to AddFrameBox().
    entry->setGeometry(10, 100, 200, 24);
    QCOMPARE(box.geometry(), entry->geometry().marginsAdded(margins));
    entry->hide();
    QVERIFY(!box.isVisible());
    entry->show();
    QVERIFY(box.isVisible());
  }

  void frameAroundUncolouredControlIsWhiteWithGreyBorderWhenThemeHasNone() {
    QWidget window;
    auto* entry = new QLineEdit(&window);
    settings::ThemeRecord theme = RedTheme();
    theme.border = kColourNone;
    // With these flags the field does not take the theme's colours, so the box is filled white
    // instead of (255, 181, 181). The border falls back to grey because the theme has none.
    FrameBox& box = AddFrameBox(
        *entry, {.transparent = true, .flat = true, .keepBorder = true, .skipColours = true},
        theme);
    QCOMPARE(box.fillColour(), QColor(Qt::white));
    QCOMPARE(box.borderColour(), QColor(192, 192, 192));
    QCOMPARE(TextColour(*entry, QPalette::Base).alpha(), 0);  // the fill shows through
  }

  void boxFills() {
    FrameBox box;
    const settings::ThemeRecord theme = RedTheme();
    settings::SystemDefaults defaults;
    defaults.uncatBg = MakeColour(10, 20, 30);

    FillBox(box, theme);
    QCOMPARE(box.fillColour(), QColor(255, 181, 181));
    QCOMPARE(box.borderColour(), QColor(128, 0, 0));
    // Only the fill comes from the category; the theme is still passed along. The uncategorised
    // box takes its fill from the system defaults instead, (10, 20, 30) here.
    FillCategoryBox(box, MakeColour(0, 255, 0), theme);
    QCOMPARE(box.fillColour(), QColor(0, 255, 0));
    FillUncategorisedBox(box, defaults, theme);
    QCOMPARE(box.fillColour(), QColor(10, 20, 30));
    QVERIFY(!box.setFillColour(QColor(10, 20, 30)));  // unchanged: no repaint
  }

  void alternateFontColoursTheWindowText() {
    settings::ThemeRecord theme = RedTheme();
    {
      QWidget window;
      const QFont before = window.font();
      // The theme is changed by this call: with reverse text off, revText is overwritten with
      // black. A caller that needs the old colour must keep it beforehand.
      ApplyAlternateFont(window, theme);
      QCOMPARE(theme.revText, kBlack);  // reverse text off clears the colour
      QCOMPARE(window.font(), before);
    }
    theme.reverseText = 1;
    // Has to be set again, since the call above replaced the colour with black.
    theme.revText = MakeColour(0, 96, 0);
    QWidget window;
    auto* label = new QLabel("Result", &window);
    ApplyAlternateFont(window, theme);
    // Tahoma at 10 points is neither of the record's fonts (Arial 9 and Courier New 11). The label
    // is checked rather than the window to show that the font reaches the controls inside.
    QCOMPARE(label->font().family(), QString("Tahoma"));
    QCOMPARE(label->font().pointSize(), 10);
    QCOMPARE(TextColour(*label, QPalette::WindowText), QColor(0, 96, 0));
    QCOMPARE(theme.revText, MakeColour(0, 96, 0));
  }

  // Themes paint light backgrounds: a dark desktop palette must not reach
  // the text of a themed window, nor a colour the theme leaves "none".
  void windowsTakeTheLightDefaultsUnderADarkDesktopPalette() {
    // The palette belongs to the whole application. A failing QCOMPARE returns from the slot at
    // once, so the destructor restores it; a plain call at the end would be skipped and the later
    // tests would run dark.
    struct RestorePalette {
      QPalette desktop = QApplication::palette();
      ~RestorePalette() { QApplication::setPalette(desktop); }
    } restore;
    QPalette dark(Qt::white, QColor(40, 40, 40));
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    dark.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(dark);
    settings::ThemeRecord theme = RedTheme();
    theme.reverseText = 1;
    theme.bg = kColourNone;
    {
      QWidget window;
      auto* label = new QLabel("Memory", &window);
      auto* entry = new QLineEdit(&window);
      ApplyAlternateFont(window, theme);
      ApplyFieldColours(*entry, theme);
      QCOMPARE(TextColour(*label, QPalette::WindowText), QColor(0, 96, 0));  // its own colour
      // With the background "none" the field gets black on white: neither the desktop's white on
      // (20, 20, 20) nor the theme's own foreground (0, 0, 128).
      QCOMPARE(TextColour(*entry, QPalette::Text), QColor(Qt::black));
      QCOMPARE(TextColour(*entry, QPalette::Base), QColor(Qt::white));  // bg "none"
      theme.reverseText = 0;
      QWidget plain;
      auto* prompt = new QLabel("Result", &plain);
      ApplyAlternateFont(plain, theme);
      QCOMPARE(TextColour(*prompt, QPalette::WindowText), QColor(Qt::black));
      // Attached after the first application, so that only the repeated call below is counted.
      ChangeCounter changes(plain);
      ApplyAlternateFont(plain, theme);  // again: nothing changes
      QCOMPARE(changes.palette, 0);
    }
  }

  // The column names and types must match the QFETCH lines of checkIcons(), or the fetch fails
  // while the test runs.
  void checkIcons_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<int>("reverseText");
    QTest::addColumn<QColor>("text");
    // A ticked box takes the theme's foreground even with reverse text on. For an unticked box,
    // "plain" wins over the alternate colour, and without reverse text the colour is black
    // although the record holds (0, 96, 0).
    QTest::newRow("on") << true << false << 1 << QColor(0, 0, 128);
    QTest::newRow("off, alternate text") << false << false << 1 << QColor(0, 96, 0);
    QTest::newRow("off, plain") << false << true << 1 << QColor(Qt::black);
    QTest::newRow("off, reverse text off") << false << false << 0 << QColor(Qt::black);
  }

  void checkIcons() {
    QFETCH(bool, on);
    QFETCH(bool, plain);
    QFETCH(int, reverseText);
    QFETCH(QColor, text);
    settings::ThemeRecord theme = RedTheme();
    theme.reverseText = static_cast<std::uint8_t>(reverseText);
    ThemedCheckBox check(" &No token prompts");
    // The font starts out bold so that the check for normal weight below proves SetCheckIcon()
    // resets it, rather than finding the default.
    QFont bold = check.font();
    bold.setBold(true);
    check.setFont(bold);

    SetCheckIcon(check, on, plain, theme);
    QCOMPARE(check.showsOnIcon(), on);
    // Asks the check box for its own foreground role instead of naming one, so the test holds
    // whichever role the widget draws its text with.
    QCOMPARE(TextColour(check, check.foregroundRole()), text);
    QCOMPARE(check.font().weight(), QFont::Normal);
    QCOMPARE(TextColour(check, check.backgroundRole()), QColor(255, 181, 181));
  }

  void checkBoxDrawsItsIcon() {
    const settings::ThemeRecord theme = RedTheme();
    ThemedCheckBox check("&R");
    check.resize(check.sizeHint());
    SetCheckIcon(check, true, false, theme);
    const QImage on = check.grab().toImage();
    SetCheckIcon(check, false, false, theme);
    const QImage off = check.grab().toImage();
    // The on image is a green square with a tick, the off image a white one.
    const auto greenPixels = [](const QImage& image) {
      int count = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const QColor c = image.pixelColor(x, y);
          // Green must lead both red and blue by more than 60. White, greys and the theme's
          // background (255, 181, 181) therefore never count, nor do faintly tinted edge pixels.
          count += c.green() > c.red() + 60 && c.green() > c.blue() + 60 ? 1 : 0;
        }
      }
      return count;
    };
    const int extent = check.height();
    // The icon is measured against a square as high as the check box. At a height of 20, for
    // example, more than 100 of its 400 pixels must be green.
    QVERIFY2(greenPixels(on) > extent * extent / 4, qPrintable(QString::number(greenPixels(on))));
    QCOMPARE(greenPixels(off), 0);
  }

  void windowThemeSetsWallpaperAndIconOnlyForLoadedThemes() {
    settings::SystemDefaults defaults;
    defaults.lazyDisplay = 1;
    {
      ThemedWindow window("Test:Unthemed");
      // With the last argument true the window is themed but stays hidden, and ShowThemed() shows
      // it later. With false, as for the second window, the same call shows it as well.
      ApplyWindowTheme(window, settings::ThemeRecord{}, defaults, true);
      QVERIFY(!window.isVisible());
      QVERIFY(window.doubleBuffered());
      QVERIFY(window.lazyDisplay());
      QCOMPARE(window.wallpaper(), std::string());
      window.ShowThemed();
      QVERIFY(window.isVisible());
      QVERIFY(!window.windowIcon().isNull());  // the program icon
      // Equal cache keys mean that both icons share the same data, not merely that they look
      // alike.
      QCOMPARE(window.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    }
    ThemedWindow window("Test:Themed");
    const settings::ThemeRecord theme = RedTheme();
    ApplyWindowTheme(window, theme, defaults, false);
    QVERIFY(window.isVisible());
    QCOMPARE(window.wallpaper(), std::string("~Red.bmp"));
    QVERIFY(window.hasWallpaperImage());
    QVERIFY(!window.wallpaperTiled());
    QCOMPARE(window.iconName(), std::string("~NotePin.ico"));
    QVERIFY(!window.setWallpaper("~Red.bmp"));  // unchanged
    // The setter reports that the name changed, not that an image was found, so it returns true
    // even for a missing file. hasWallpaperImage() is what tells whether there is a picture.
    QVERIFY(window.setWallpaper("/nonexistent/wall.bmp"));
    QVERIFY(!window.hasWallpaperImage());  // a missing image: no wallpaper
  }

  // QDialog's names cannot be called on a themed window, and where a
  // QDialog is all the caller has, they still open it as Open() and Run() do.
  void qtsWaysOfOpeningLeadToTheWindowsOwn() {
    static_assert(!OpensByQtsNames<ThemedWindow>);
    static_assert(!OpensByQtsNames<CountedWindow>);
    CountedWindow window("Test:Counted");
    // Access is checked against the type of the reference, where open() and exec() are public,
    // while the virtual call still reaches the private overrides in ThemedWindow.
    QDialog& dialog = window;
    dialog.open();
    QCOMPARE(window.openings, 1);
    QCOMPARE(window.windowModality(), Qt::ApplicationModal);
    // The window must be closed off before exec() opens it a second time; hiding it does so
    // without going through a result.
    window.hide();
    bool modal = false;
    bool running = false;
    // The timer is set before exec() because exec() blocks. It fires inside the dialog's event
    // loop, the only moment when IsRunning() can be true, and its reject() ends that loop; without
    // it the test would hang.
    QTimer::singleShot(0, &window, [&] {
      modal = window.windowModality() == Qt::ApplicationModal;
      running = ThemedWindow::IsRunning("Test:Counted");
      window.reject();
    });
    // Rejected is 0, which differs from kRefused (-1), so this also shows that the request was run
    // and not turned away.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(window.openings, 2);
    QVERIFY(modal);
    QVERIFY(running);
  }

  void wallpaperIsTiledOrStretched() {
    // A 2 by 2 picture: red, green on top, blue, white below.
    QTemporaryDir dir;
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixelColor(0, 0, Qt::red);
    picture.setPixelColor(1, 0, Qt::green);
    picture.setPixelColor(0, 1, Qt::blue);
    picture.setPixelColor(1, 1, Qt::white);
    const QString path = dir.filePath("wall.bmp");
    QVERIFY(picture.save(path));

    ThemedWindow window("Test:Wallpaper");
    // Stretched to 40 by 40, each of the four pixels covers a 20 by 20 quadrant. That is why (30,
    // 5) falls in the green one and (5, 30) in the blue one.
    window.resize(40, 40);
    window.setLazyDisplay(true);  // no smoothing, so the quadrants stay clean
    QVERIFY(window.setWallpaper(path.toStdString()));

    const QImage stretched = window.grab().toImage();
    QCOMPARE(stretched.pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(stretched.pixelColor(30, 5), QColor(Qt::green));
    QCOMPARE(stretched.pixelColor(5, 30), QColor(Qt::blue));

    window.setWallpaperTiled(true);
    const QImage tiled = window.grab().toImage();
    QCOMPARE(tiled.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(tiled.pixelColor(1, 0), QColor(Qt::green));
    QCOMPARE(tiled.pixelColor(2, 0), QColor(Qt::red));
    // The tile repeats every 2 pixels: 30 % 2 = 0 and 31 % 2 = 1, which is the blue pixel at (0,
    // 1).
    QCOMPARE(tiled.pixelColor(30, 31), QColor(Qt::blue));
  }

  void listThemeSetsFontGridWheelAndTransparency() {
    QStandardItemModel model(100, 2);
    for (int row = 0; row < 100; ++row) {
      model.setItem(row, 0, new QStandardItem(QString::number(row)));
    }
    QTableView list;
    list.setModel(&model);
    list.resize(200, 150);
    list.show();
    settings::SystemDefaults defaults;
    // The list's font comes from the system defaults, while its grid colour and transparency come
    // from the theme.
    defaults.lNoteFontName = "Arial";
    defaults.lNoteFontSize = 8;
    defaults.lNoteFontStyle = 700;
    defaults.mouseWheel = 5;
    settings::ThemeRecord theme = RedTheme();
    theme.browseTransparent = 1;

    ApplyListTheme(list, defaults, theme);
    QCOMPARE(list.font().family(), QString("Arial"));
    QCOMPARE(list.font().weight(), QFont::Bold);
    QCOMPARE(GridColourOf(list), QColor(128, 0, 0));
    const QImage shown = list.viewport()->grab().toImage();
    // Column widths depend on the style, so the test looks along a line through the first row for
    // any pixel in the grid colour instead of expecting it at a fixed place.
    bool gridDrawn = false;
    for (int x = 0; x < shown.width() && !gridDrawn; ++x) {
      gridDrawn = shown.pixelColor(x, 5) == QColor(128, 0, 0);
    }
    QVERIFY(gridDrawn);
    QCOMPARE(WheelRowsOf(list), 5);
    QCOMPARE(TextColour(list, QPalette::Base).alpha(), 0);

    list.verticalScrollBar()->setValue(0);
    // An angle of -120 is one notch of an ordinary wheel, turned downwards. The scroll bar counts
    // rows, so a notch must move it by the mouseWheel setting.
    QWheelEvent notch(QPointF(10, 10), list.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &notch);
    QCOMPARE(list.verticalScrollBar()->value(), 5);

    theme.browseTransparent = 0;
    defaults.mouseWheel = 2;
    ApplyListTheme(list, defaults, theme);  // applied again: one filter, new rows
    QApplication::sendEvent(list.viewport(), &notch);
    // One notch at the new setting adds 2 to the 5 already scrolled. A filter left over from the
    // first call would scroll further than 7.
    QCOMPARE(list.verticalScrollBar()->value(), 7);
    QCOMPARE(TextColour(list, QPalette::Base).alpha(), 255);

    // A sideways turn is left to the list: it scrolls across, not down.
    list.setColumnWidth(0, 400);
    // The column is now 400 wide in a list of 200, but the scroll bar's range is updated only when
    // the view lays itself out, so the test waits for it.
    QTRY_VERIFY(list.horizontalScrollBar()->maximum() > 0);
    QWheelEvent sideways(QPointF(10, 10), list.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                         QPoint(-120, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &sideways);
    QCOMPARE(list.verticalScrollBar()->value(), 7);
    QVERIFY(list.horizontalScrollBar()->value() > 0);
  }

  void categoryColours() {
    QWidget window;
    auto* name = new QLineEdit(&window);
    ChangeCounter counter(*name);
    // The text colour comes first and the background second. As with theme fields, the selection
    // shows the two swapped, and a repeated call changes nothing.
    ApplyCategoryColours(*name, MakeColour(255, 255, 255), MakeColour(0, 0, 255));
    ApplyCategoryColours(*name, MakeColour(255, 255, 255), MakeColour(0, 0, 255));
    QCOMPARE(counter.palette, 1);
    QCOMPARE(TextColour(*name, QPalette::Base), QColor(0, 0, 255));
    QCOMPARE(TextColour(*name, QPalette::HighlightedText), QColor(0, 0, 255));
    QCOMPARE(TextColour(*name, QPalette::Text), QColor(255, 255, 255));
    QCOMPARE(TextColour(*name, QPalette::Highlight), QColor(255, 255, 255));
  }

  void alternateTextColourIsDecidedByTheFirstControl() {
    QWidget window;
    auto* first = new QLabel("Memory", &window);
    auto* second = new QLabel("Result", &window);
    settings::ThemeRecord theme = RedTheme();
    theme.reverseText = 1;

    ApplyAlternateTextColour({first, second}, theme);
    QCOMPARE(TextColour(*first, QPalette::WindowText), QColor(0, 96, 0));
    QCOMPARE(TextColour(*second, QPalette::WindowText), QColor(0, 96, 0));

    // The first already has the colour, so the second is left as it is.
    QPalette palette = second->palette();
    // Red is a marker that the theme would never set. If it survives the next call, the function
    // looked at the first control only and stopped there.
    palette.setColor(QPalette::WindowText, Qt::red);
    second->setPalette(palette);
    ApplyAlternateTextColour({first, second}, theme);
    QCOMPARE(TextColour(*second, QPalette::WindowText), QColor(Qt::red));

    theme.reverseText = 0;
    // The first control's (0, 96, 0) now differs from the wanted black, so both are coloured and
    // the red marker on the second goes too.
    ApplyAlternateTextColour({first, second}, theme);
    QCOMPARE(TextColour(*first, QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(TextColour(*second, QPalette::WindowText), QColor(Qt::black));
  }
};

// Supplies main() with the QApplication that the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
