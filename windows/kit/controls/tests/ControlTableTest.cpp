// The control table: what a row says is what the built control has, its
// names, texts, tooltips, keys, fonts and place in dialog units of the window.

#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "windows/kit/controls/ControlTable.h"
#include "windows/kit/theme/DialogUnits.h"
#include "windows/kit/theme/FrameBox.h"
#include "windows/kit/theme/Theme.h"
#include "windows/kit/theme/ThemedCheckBox.h"

using namespace zorv::windows;

namespace {

// Builds real Qt controls from constexpr tables of rows and compares them with what the rows say.
// A test that needs controls makes its own Window, hands its dialog and one table to
// BuildControls, and finds the controls through the returned BuiltControls by name or number.
// Expected places are worked out from the same dialog's font, so no pixel numbers are written
// down. Tests that press keys first show the dialog and wait until it is active. Several tests
// share kRegisters and kNested, so changing one row can upset expectations in more than one of
// them.
constexpr ControlFont kBold12 = {.points = 12, .style = 700};

// A register row of a calculator, its keys and check boxes.
constexpr ControlRow kRegisters[] = {
    {.name = "?RESULT:PROMPT", .text = "&Result:", .buddy = "?RESULT", .font = kBold12},
    {.name = "?RESULT",
     .kind = ControlKind::LineEdit,
     .tip = {"What the formula gave"},
     .placing = Placing::Minimum,
     .place = {.width = 73, .height = 10},
     .maxLength = 45,
     .flags = kGrowsToText | kCustomMenu},
    {.name = "?STO",
     .kind = ControlKind::PushButton,
     .text = "S&TO",
     .tip = {"Move result", "to memory", "(Alt T)"},
     .placing = Placing::Fixed,
     .place = {.width = 28, .height = 19},
     .font = kBold12,
     .flags = kGrowsToText},
    {.name = "?LONG",
     .kind = ControlKind::PushButton,
     .text = "A text far wider than its place",
     .placing = Placing::Fixed,
     .place = {.width = 10, .height = 4},
     .flags = kGrowsToText},
    {.name = "?SETUP",
     .kind = ControlKind::ToolButton,
     .tip = {"Settings and configurations", "(F2)"},
     .key = Qt::Key_F2,
     .placing = Placing::Fixed,
     .place = {.width = 20, .height = 16},
     .image = "~Toolbox.ico",
     .iconShare = 75},
    {.name = "?CANCEL",
     .kind = ControlKind::ToolButton,
     .text = "&Cancel",
     .tip = {"Close", "(Alt C)"},
     .image = "~CLOSE.ICO",
     .flags = kIconOnly | kAutoRaise},
    {.name = "?FIXEDFONT",
     .kind = ControlKind::CheckBox,
     .text = " Fi&xed Pitch Font",
     .tip = {"Notes in a fixed\r\npitch font"},
     .statusTip = "Fixed pitch font"},
    {.name = "?DOLLARS",
     .kind = ControlKind::PushButton,
     .text = "&$",
     .accessibleName = "Format as dollars",
     .font = {.family = "Courier New", .points = 9, .style = 4096 + 700}},
    {.name = "?AND", .kind = ControlKind::Label, .text = "Fish && &Chips"},
    {.name = "?FORMULA",
     .kind = ControlKind::PlainTextEdit,
     .key = Qt::ALT | Qt::Key_F,
     .flags = kTabMovesFocus | kReadOnly},
};

// Places within the window and within a group, pages of a tab widget and
// the panes of a splitter, looked up by number.
constexpr ControlRow kNested[] = {
    {.number = 11,
     .name = "?NNAMEPROMPT",
     .text = "Theme name:",
     .placing = Placing::Geometry,
     .place = {116, 33, 50, 10}},
    {.number = 14,
     .name = "?COLORSBox",
     .kind = ControlKind::FrameBox,
     .placing = Placing::Geometry,
     .place = {6, 16, 268, 54}},
    {.number = 15,
     .name = "?COLORS",
     .kind = ControlKind::GroupBox,
     .text = " Colors ",
     .placing = Placing::Geometry,
     .place = {6, 16, 268, 54},
     .flags = kFlat},
    {.number = 17,
     .name = "?ALTTEXTPROMPT",
     .parent = "?COLORS",
     .text = "Alternate <b>text</b>",
     .placing = Placing::Geometry,
     .place = {6, 10, 56, 9},
     .align = Qt::AlignHCenter,
     .flags = kPlainText},
    {.name = "?SHORT",
     .kind = ControlKind::CheckBox,
     .parent = "?COLORS",
     .text = "On",
     .placing = Placing::Geometry,
     .place = {6, 30, 200, 10}},
    {.name = "?AT", .text = "Placed, own size", .placing = Placing::Geometry, .place = {30, 4}},
    {.number = 12, .name = "?SHEET", .kind = ControlKind::TabWidget},
    {.number = 13,
     .name = "?TAB1",
     .kind = ControlKind::Page,
     .parent = "?SHEET",
     .text = " &1 Themes"},
    {.number = 61,
     .name = "?TAB2",
     .kind = ControlKind::Page,
     .parent = "?SHEET",
     .text = " &2 System defaults "},
    {.name = "?SIZE", .kind = ControlKind::SpinBox, .parent = "?TAB2", .least = 6, .most = 16},
    {.name = "?WHEEL", .kind = ControlKind::SpinBox, .parent = "?TAB2", .tip = {"Lines to scroll"}},
    {.name = "?Splitter", .kind = ControlKind::Splitter},
    {.name = "?List", .kind = ControlKind::List, .parent = "?Splitter"},
    {.name = "?Holder", .kind = ControlKind::Panel, .parent = "?Splitter"},
    {.name = "?CAL:Token",
     .kind = ControlKind::PlainTextEdit,
     .parent = "?Holder",
     .flags = kNoFrame},
    {.name = "?OK",
     .kind = ControlKind::PushButton,
     .text = "&OK",
     .placing = Placing::Geometry,
     .place = {132, 74, 44, 14},
     .image = "~OK.ICO",
     .iconShare = 66,
     .flags = kDefaultButton | kSquareIcon},
    {.name = "?HELP",
     .kind = ControlKind::ToolButton,
     .text = "Help",
     .image = "~Help256.ico",
     .flags = kTabFocusOnly},
};

// A control of the window's own class, which takes the rest of its row.
class SampleLabel : public QLabel {
 public:
  using QLabel::QLabel;
};

// Given to a row as its `make` function, so it must keep this signature. The parent passed in owns
// the new label, and nothing here deletes it.
QWidget* MakeSampleLabel(QWidget& parent) {
  return new SampleLabel(&parent);
}

// The second row names no kind, because its `make` function decides the class. Its parent,
// tooltip, place and alignment must still apply as they do to a built-in kind.
constexpr ControlRow kOwnClass[] = {
    {.name = "?FONTGROUP", .kind = ControlKind::GroupBox, .text = " Proportional font "},
    {.name = "?FONTNAME",
     .parent = "?FONTGROUP",
     .tip = {"The font's name in the font itself"},
     .placing = Placing::Geometry,
     .place = {46, 10, 70, 11},
     .align = Qt::AlignRight,
     .make = MakeSampleLabel},
};

// A dialog with a known font, and the measure for places in it. The dialog owns the controls built
// in it, so pointers taken from BuiltControls are good only while the Window lives.
struct Window {
  // The font is set before any control is built, because dialog units scale with it; setting it
  // later would leave places that no longer agree with Place().
  Window() { dialog.setFont(ThemeFont("Tahoma", 10, 400)); }
  // Turns dialog units into pixels with the font the dialog has at the time of the call. Callers
  // pass 0 for the parts they don't need, as in Place(0, 0, 28, 19).size() for a size alone.
  QRect Place(int x, int y, int width, int height) const {
    return FromDialogUnits(dialog.font(), x, y, width, height);
  }
  QDialog dialog;
};

}  // namespace

// Qt Test calls the private slots one by one as tests, except one ending in _data, which supplies
// the cases of its namesake. The class has no fields, so no test depends on another having run
// before it.
class ControlTableTest : public QObject {
  Q_OBJECT

 private slots:
  void rowsGiveNamesTextsTooltipsAndKeys() {
    Window window;
    const BuiltControls built = BuildControls(window.dialog, kRegisters);

    auto* prompt = built.Get<QLabel>("?RESULT:PROMPT");
    auto* result = built.Get<QLineEdit>("?RESULT");
    QCOMPARE(prompt->objectName(), QStringLiteral("?RESULT:PROMPT"));
    QCOMPARE(prompt->text(), QStringLiteral("&Result:"));
    // The prompt's row stands before the row of the line edit it names, so a buddy has to be found
    // even when its control comes later in the table.
    QCOMPARE(prompt->buddy(), result);
    QCOMPARE(result->maxLength(), 45);
    QCOMPARE(result->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(result->toolTip(), QStringLiteral("What the formula gave"));

    auto* sto = built.Get<QPushButton>("?STO");
    QCOMPARE(sto->text(), QStringLiteral("S&TO"));
    // The parts of a tip become lines of one tooltip, joined by a line feed with none at the end.
    QCOMPARE(sto->toolTip(), QStringLiteral("Move result\nto memory\n(Alt T)"));
    // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter could then
    // press one that merely has the focus.
    QVERIFY(!sto->autoDefault());
    QCOMPARE(sto->focusPolicy(), Qt::StrongFocus);
    auto* check = built.Get<ThemedCheckBox>("?FIXEDFONT");
    // The row's tip holds "\r\n" within one part; only the "\n" may be left in the tooltip.
    QCOMPARE(check->toolTip(), QStringLiteral("Notes in a fixed\npitch font"));
    QCOMPARE(check->statusTip(), QStringLiteral("Fixed pitch font"));

    auto* setup = built.Get<QToolButton>("?SETUP");
    QCOMPARE(setup->shortcut(), QKeySequence(Qt::Key_F2));
    QVERIFY(!setup->icon().isNull());
    QCOMPARE(setup->toolButtonStyle(), Qt::ToolButtonIconOnly);
    auto* cancel = built.Get<QToolButton>("?CANCEL");
    // This row has a text as well as an image, so it is kIconOnly that hides the text. The text is
    // still set, since its "&" makes the key.
    QCOMPARE(cancel->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(cancel->text(), QStringLiteral("&Cancel"));  // gives Alt+C
    QVERIFY(cancel->autoRaise() && !setup->autoRaise());

    // A key of a control that is no button takes the focus to it.
    auto* formula = built.Get<QPlainTextEdit>("?FORMULA");
    QVERIFY(formula->tabChangesFocus());
    QVERIFY(formula->isReadOnly());
    window.dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&window.dialog));
    // The focus starts on another control, so that finding it on the formula box afterwards proves
    // that Alt+F moved it.
    sto->setFocus();
    QTest::keyClick(&window.dialog, Qt::Key_F, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), formula);
  }

  // A key acts before the next event is handled, as a click does: Qt's own
  // handling of a button's key would act only after showing it pressed.
  void buttonKeysActAtOnce() {
    Window window;
    const BuiltControls built = BuildControls(window.dialog, kRegisters);
    window.dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&window.dialog));
    // The focus is on the read-only box, not on a button, so a click counted below can only come
    // from the button's key.
    built.Get<QPlainTextEdit>("?FORMULA")->setFocus();
    const struct {
      const char* control;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
    } kKeys[] = {
        {"?SETUP", Qt::Key_F2, Qt::NoModifier},      // the row's key
        {"?STO", Qt::Key_T, Qt::AltModifier},        // a push button's Alt key
        {"?CANCEL", Qt::Key_C, Qt::AltModifier},     // an icon-only tool button's
        {"?FIXEDFONT", Qt::Key_X, Qt::AltModifier},  // a check box's
    };
    for (const auto& key : kKeys) {
      auto* button = built.Get<QAbstractButton>(key.control);
      int clicks = 0;
      // The lambda holds a reference to this pass's `clicks`, so the connection is cut at the end
      // of the pass, before that variable is gone.
      const QMetaObject::Connection counting =
          connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
      QTest::keyClick(&window.dialog, key.key, key.modifiers);
      // Checked straight after the key, before the test lets any time pass: a click that needs a
      // timer would still be missing here and the count would be 0.
      QVERIFY2(clicks == 1, key.control);
      // Nothing more follows once the events have been handled.
      QTest::qWait(150);
      // Qt's animated click releases the button after about 100 ms. The wait of 150 ms outlasts
      // that, so a second, late click would show up as 2.
      QVERIFY2(clicks == 1, key.control);
      disconnect(counting);
    }
    // An odd number of clicks leaves the box checked; a second toggle would have cleared it again.
    QVERIFY(built.Get<ThemedCheckBox>("?FIXEDFONT")->isChecked());
  }

  // The cases also fix which source wins. ?RESULT has a tooltip, but the label naming it goes
  // first; ?DOLLARS shows "$", but the row's own accessible name goes first; ?CANCEL has a text,
  // but as an icon-only button it takes the first line of its tooltip, without the "(Alt C)" of
  // the second.
  void accessibleNamesFromTextLabelTooltipOrRow() {
    Window window;
    const BuiltControls built = BuildControls(window.dialog, kRegisters);
    const struct {
      const char* control;
      const char* name;
    } kNames[] = {
        {"?RESULT:PROMPT", "Result:"},              // its own text, without "&"
        {"?RESULT", "Result"},                      // the label naming it, without ":"
        {"?STO", "STO"},                            //
        {"?SETUP", "Settings and configurations"},  // icon only: the tooltip's first line
        {"?CANCEL", "Close"},                       // its text is only its key
        {"?FIXEDFONT", "Fixed Pitch Font"},         // trimmed
        {"?DOLLARS", "Format as dollars"},          // the row's own
        {"?AND", "Fish & Chips"},                   // "&&" shows one "&"
        {"?FORMULA", ""},                           // nothing names it
    };
    for (const auto& expected : kNames) {
      QCOMPARE(built.Find(expected.control)->accessibleName(), QString::fromLatin1(expected.name));
    }
  }

  void fontsAndSizesFromDialogUnits() {
    Window window;
    const BuiltControls built = BuildControls(window.dialog, kRegisters);
    const QFont bold = built.Get<QPushButton>("?STO")->font();
    // QFont::family() gives the family asked for, not the one found, so this holds also on a
    // system without Tahoma.
    QCOMPARE(bold.family(), QStringLiteral("Tahoma"));
    QCOMPARE(bold.pointSize(), 12);
    QCOMPARE(bold.weight(), QFont::Bold);
    const QFont own = built.Get<QPushButton>("?DOLLARS")->font();
    QCOMPARE(own.family(), QStringLiteral("Courier New"));
    QCOMPARE(own.pointSize(), 9);
    // The row's style is 4096 + 700, and the font must come out both italic and bold; ?STO's plain
    // 700 gives the bold weight checked above.
    QVERIFY(own.italic() && own.bold());
    // No font in the row: the window's.
    QCOMPARE(built.Get<QToolButton>("?SETUP")->font(), window.dialog.font());

    // Fixed: the place, or more when the text needs it.
    auto* sto = built.Get<QPushButton>("?STO");
    const QSize stoPlace = window.Place(0, 0, 28, 19).size();
    // Equal least and greatest sizes are what makes a control fixed; the layout can then neither
    // stretch nor shrink it.
    QCOMPARE(sto->minimumSize(), sto->maximumSize());
    QVERIFY(sto->width() >= stoPlace.width() && sto->height() >= stoPlace.height());
    // Measured without the "&", which marks the key and takes no width of its own.
    QVERIFY(sto->width() >= QFontMetrics(bold).horizontalAdvance(QStringLiteral("STO")));
    auto* wide = built.Get<QPushButton>("?LONG");
    // The place is only 10 units wide, so the width must come from the text. The text measured is
    // just the beginning of the button's, which makes this a lower bound and not the exact width.
    QVERIFY(wide->minimumWidth() >
            QFontMetrics(wide->font()).horizontalAdvance(QStringLiteral("A text far wider")));
    QCOMPARE(wide->minimumSize(), wide->maximumSize());
    auto* setup = built.Get<QToolButton>("?SETUP");
    // This row lacks kGrowsToText, so its size is exactly the place, where ?STO may be larger.
    QCOMPARE(setup->minimumSize(), window.Place(0, 0, 20, 16).size());
    QCOMPARE(setup->maximumSize(), setup->minimumSize());
    // Dividing a QSize rounds each side to the nearest pixel: a side of 25 gives 1875 / 100 =
    // 18.75, so 19. The icon size has to be rounded in the same way to match.
    QCOMPARE(setup->iconSize(), window.Place(0, 0, 20, 16).size() * 75 / 100);
    // Minimum: at least the place, and a whole line of text high.
    auto* result = built.Get<QLineEdit>("?RESULT");
    QCOMPARE(result->minimumWidth(), window.Place(0, 0, 73, 0).width());
    // Whichever is greater counts: 10 units may be too low for a line of text in the window's
    // font.
    QCOMPARE(result->minimumHeight(),
             qMax(window.Place(0, 0, 0, 10).height(), result->sizeHint().height()));
    // QWIDGETSIZE_MAX is Qt's value for no limit, so the line edit may still grow in width.
    QCOMPARE(result->maximumWidth(), QWIDGETSIZE_MAX);
  }

  // Where the rows put their controls, in dialog units of the window or,
  // within a group, of the group.
  void placesWithinParents_data() {
    // A number of 0 means that the case is looked up by its name instead. The places are in dialog
    // units, not pixels, and an empty parent means that the parent is not checked.
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("parent");
    QTest::newRow("label") << 11 << QString() << QRect(116, 33, 50, 10) << QString();
    QTest::newRow("heading box") << 14 << QString() << QRect(6, 16, 268, 54) << QString();
    QTest::newRow("label in a group")
        << 17 << QString() << QRect(6, 10, 56, 9) << QStringLiteral("?COLORS");
    QTest::newRow("button") << 0 << QStringLiteral("?OK") << QRect(132, 74, 44, 14) << QString();
  }

  void placesWithinParents() {
    QFETCH(int, number);
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, parent);
    Window window;
    const BuiltControls built = BuildControls(window.dialog, kNested);
    const QWidget* control = number != 0 ? built.Find(number) : built.Find(name.toStdString());
    // Checked first because the next lines use the pointer; a control that isn't found fails the
    // test here instead of crashing it.
    QVERIFY(control != nullptr);
    // geometry() counts from the parent's corner. The label in the group is therefore expected at
    // (6, 10) units of the group, without the group's own (6, 16) added, though still scaled by
    // the dialog's font.
    QCOMPARE(control->geometry(),
             window.Place(place.x(), place.y(), place.width(), place.height()));
    if (!parent.isEmpty())
      QCOMPARE(control->parentWidget(), built.Find(parent.toStdString()));
  }

  void groupsHoldTheirLabels() {
    Window window;
    const BuiltControls built = BuildControls(window.dialog, kNested);
    built.Get<FrameBox>(14);  // the heading box behind the group is a frame box
    auto* colours = built.Get<QGroupBox>("?COLORS");
    QCOMPARE(built.Find(15), colours);
    QVERIFY(colours->isFlat());
    // The title keeps the spaces around it, unlike an accessible name, which is trimmed.
    QCOMPARE(colours->title(), QStringLiteral(" Colors "));
    auto* prompt = built.Get<QLabel>(17);
    QCOMPARE(prompt->parentWidget(), colours);
    // The row's text holds "<b>text</b>". QLabel's default format would take that for markup and
    // hide the tags; as plain text it is shown as written.
    QCOMPARE(prompt->textFormat(), Qt::PlainText);
    // The row's alignment replaces QLabel's default as a whole, so no vertical flag is left beside
    // it.
    QCOMPARE(prompt->alignment(), Qt::AlignHCenter);
  }

  void checkBoxesAndUnsizedControlsTakeTheirOwnWidth() {
    Window window;
    const BuiltControls built = BuildControls(window.dialog, kNested);
    // A check box's filled background covers its text, not the whole place.
    auto* check = built.Get<ThemedCheckBox>("?SHORT");
    QCOMPARE(check->pos(), window.Place(6, 30, 0, 0).topLeft());
    // The row gives 200 units of width for the short text "On"; that width is not used, while the
    // position and the height of 10 units are.
    QCOMPARE(check->width(), check->sizeHint().width());
    QCOMPARE(check->height(), window.Place(0, 0, 0, 10).height());
    // No width and height: placed at its own size.
    auto* at = built.Get<QLabel>("?AT");
    QCOMPARE(at->pos(), window.Place(30, 4, 0, 0).topLeft());
    // The row's place is just {30, 4}, which leaves width and height at 0, and those stand for the
    // size hint rather than an empty label.
    QCOMPARE(at->size(), at->sizeHint());
  }

  void pagesHoldTheirControls() {
    Window window;
    const BuiltControls built = BuildControls(window.dialog, kNested);
    auto* sheet = built.Get<QTabWidget>(12);
    QCOMPARE(sheet->count(), 2);
    QCOMPARE(sheet->widget(0), built.Find(13));
    QCOMPARE(sheet->widget(1), built.Find(61));
    // The tab shows the row's text unchanged, with its spaces and the "&" of its key; the
    // accessible name below loses both.
    QCOMPARE(sheet->tabText(1), QStringLiteral(" &2 System defaults "));
    QCOMPARE(built.Find(61)->accessibleName(), QStringLiteral("2 System defaults"));
    auto* size = built.Get<QSpinBox>("?SIZE");
    QCOMPARE(size->parentWidget(), built.Find(61));
    QCOMPARE(size->minimum(), 6);
    QCOMPARE(size->maximum(), 16);
    QCOMPARE(built.Get<QSpinBox>("?WHEEL")->maximum(), 99);  // no range: Qt's
    // A spin box has no text and no label names this one, so the tooltip serves.
    QCOMPARE(built.Find("?WHEEL")->accessibleName(), QStringLiteral("Lines to scroll"));
  }

  void splitterHoldsItsPanes() {
    Window window;
    const BuiltControls built = BuildControls(window.dialog, kNested);
    auto* splitter = built.Get<QSplitter>("?Splitter");
    // The row doesn't give a direction. QSplitter itself starts out horizontal, so the table's
    // splitters must be turned.
    QCOMPARE(splitter->orientation(), Qt::Vertical);
    // The panes are the two rows whose parent is the splitter, in table order. ?CAL:Token belongs
    // to ?Holder and must not become a third pane.
    QCOMPARE(splitter->count(), 2);
    QCOMPARE(splitter->widget(0), built.Find("?List"));
    QCOMPARE(splitter->widget(1), built.Find("?Holder"));
    // Qt lets panes collapse by default, and a user could then drag one shut.
    QVERIFY(!splitter->childrenCollapsible());
    auto* list = built.Get<QTableView>("?List");
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(list->verticalHeader()->isHidden());
    auto* token = built.Get<QPlainTextEdit>("?CAL:Token");
    QCOMPARE(token->parentWidget(), built.Find("?Holder"));
    QCOMPARE(token->frameShape(), QFrame::NoFrame);
    // Without kTabMovesFocus, Tab is typed into the box as a character.
    QVERIFY(!token->tabChangesFocus());
  }

  void buttonsTakeTheirFlags() {
    Window window;
    const BuiltControls built = BuildControls(window.dialog, kNested);
    auto* ok = built.Get<QPushButton>("?OK");
    QVERIFY(ok->isDefault());
    // The side comes from the place's height of 14 units alone, not its width of 44. These are
    // whole numbers, so the share is cut down: a height of 25 gives 1650 / 100 = 16. That differs
    // from the rounding of ?SETUP's icon size.
    const int side = window.Place(0, 0, 0, 14).height() * 66 / 100;
    QCOMPARE(ok->iconSize(), QSize(side, side));
    auto* help = built.Get<QToolButton>("?HELP");
    // With both a text and an image and no kIconOnly, the two are shown side by side.
    QCOMPARE(help->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // Tab reaches the button, but a click on it leaves the focus where it was.
    QCOMPARE(help->focusPolicy(), Qt::TabFocus);
  }

  void unknownNamesAndNumbersFindNothing() {
    Window window;
    const BuiltControls built = BuildControls(window.dialog, kNested);
    // 0 is no number.
    QVERIFY(built.Find("?NONE") == nullptr);
    QVERIFY(built.Find(99) == nullptr);
    // Rows such as ?SHORT give no number, and they must not be found under 0.
    QVERIFY(built.Find(0) == nullptr);
  }

  void tabFollowsTheTable() {
    Window window;
    const BuiltControls built = BuildControls(window.dialog, kRegisters);
    window.dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&window.dialog));
    built.Find("?RESULT")->setFocus();
    // nextInFocusChain() also passes through widgets that take no focus, so this demands that the
    // controls follow each other directly, with nothing between them.
    QCOMPARE(built.Find("?RESULT")->nextInFocusChain(), built.Find("?STO"));
    QCOMPARE(built.Find("?STO")->nextInFocusChain(), built.Find("?LONG"));
  }

  // A share of the width is taken of its rounded pixels: half of 147 units
  // is half of what 147 units are, never 73 units.
  void leastWidthShareHalvesThePlacesPixels() {
    // The two rows differ in the share and in kGrowsToText, and ?WHOLE shows what the same place
    // gives without a share.
    static constexpr ControlRow kHalf[] = {
        {.name = "?STORE",
         .kind = ControlKind::LineEdit,
         .placing = Placing::Minimum,
         .place = {.width = 147, .height = 10},
         .flags = kGrowsToText,
         .leastWidthShare = 50},
        {.name = "?WHOLE",
         .kind = ControlKind::LineEdit,
         .placing = Placing::Minimum,
         .place = {.width = 147, .height = 10}},
    };
    Window window;
    const BuiltControls built = BuildControls(window.dialog, kHalf);
    const int whole = window.Place(0, 0, 147, 0).width();
    // If a unit were 2 pixels, 147 units would be 294 pixels and half of them 147, whereas 73
    // units would give only 146. An odd number of pixels is rounded down.
    QCOMPARE(built.Find("?STORE")->minimumWidth(), whole / 2);
    // The share lowers only the least width; the control may still grow without limit.
    QCOMPARE(built.Find("?STORE")->maximumWidth(), QWIDGETSIZE_MAX);
    QCOMPARE(built.Find("?WHOLE")->minimumWidth(), whole);
  }

  void ownClassTakesItsRow() {
    Window window;
    const BuiltControls built = BuildControls(window.dialog, kOwnClass);
    auto* sample = built.Get<QLabel>("?FONTNAME");
    // SampleLabel has no Q_OBJECT, so Qt's own meta-object cast can't tell it from a QLabel;
    // dynamic_cast can, and shows that `make` was used.
    QVERIFY(dynamic_cast<SampleLabel*>(sample) != nullptr);
    QCOMPARE(sample->parentWidget(), built.Find("?FONTGROUP"));
    QCOMPARE(sample->objectName(), QStringLiteral("?FONTNAME"));
    QCOMPARE(sample->toolTip(), QStringLiteral("The font's name in the font itself"));
    QCOMPARE(sample->geometry(), window.Place(46, 10, 70, 11));
    QCOMPARE(sample->alignment(), Qt::AlignRight);
  }
};

// Creates the QApplication that widgets need and then runs the tests. The .moc include below
// brings in the meta-object code of the test class, which is needed here because the class is
// defined in a source file and not in a header.
QTEST_MAIN(ControlTableTest)
#include "ControlTableTest.moc"
