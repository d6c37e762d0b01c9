// The token browser offscreen over a small token library in a temporary
// directory: the category filter, the row and category-box colours, the
// select action with scripted prompts, the close button, the token-form
// requests, the header sort and the saved placement and splitter.

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <deque>
#include <memory>

#include "platform/IniFile.h"
#include "settings/Placement.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "tokens/StandardTokens.h"
#include "windows/kit/controls/BrowseList.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/theme/FrameBox.h"
#include "windows/kit/theme/Theme.h"
#include "windows/tokens/TokenBrowser.h"
#include "windows/tokens/TokenForm.h"
#include "windows/tokens/TokenListModel.h"

using zorv::windows::TokenBrowser;
using zorv::windows::TokenRequest;

namespace {

// A zorv::Colour holds red in its lowest byte and blue in its highest: the theme's 0x800000 is
// expected as QColor(0, 0, 0x80) below. This one is therefore a dark red and the background a pale
// yellow.
constexpr zorv::Colour kUncatFg = 0x000080;
constexpr zorv::Colour kUncatBg = 0xE0FFFF;
// Category ids chosen by the tests. They must differ from 0 and kNoCategoryId, which stand for
// tokens without a category, and from 99, which init() uses for a category that does not exist.
constexpr std::int32_t kGeometry = 2;
constexpr std::int32_t kAlone = 3;
constexpr std::int32_t kUncoloured = 4;

// Takes the place of the modal parameter prompt: it hands out the queued answers in order and
// records what it was asked.
class ScriptedPrompt : public zorv::calculator::PromptTokenParameter {
 public:
  std::string Ask(std::string_view description, std::string_view placeholder,
                  std::string_view title) override {
    // The three records grow together, so the same index in each belongs to the same call. They
    // are filled before the queue is checked, so a call that finds no answer left is still seen.
    asked.push_back(std::string(placeholder));
    descriptions.push_back(std::string(description));
    titles.push_back(std::string(title));
    // An exhausted script answers with an empty text, which the browser takes like an entry left
    // blank: the placeholder stays in the formula.
    if (answers.empty())
      return {};
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::string> answers;
  std::vector<std::string> asked;
  std::vector<std::string> descriptions;
  std::vector<std::string> titles;
};

// Names in the order the model shows them, so one comparison checks filter and sort order
// together.
std::vector<std::string> ListedNames(const zorv::windows::TokenListModel& model) {
  std::vector<std::string> names;
  for (int row = 0; row < model.rowCount(); ++row)
    names.push_back(model.row(row).token.name);
  return names;
}

// Tests look rows up by name because a row's number depends on the current filter and sorting.
// Gives the first exact match, or -1 when the token is not listed.
int RowNamed(const zorv::windows::TokenListModel& model, const char* name) {
  for (int row = 0; row < model.rowCount(); ++row) {
    if (model.row(row).token.name == name)
      return row;
  }
  return -1;
}

}  // namespace

// Each test runs on a new library of three categories and seven tokens built by init(). open()
// puts a browser on it whose category and token-form windows are replaced by callbacks, so a test
// sets the answers first, then clicks, and afterwards reads the browser, the store or the recorded
// requests.
class TokenBrowserTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void opensWithItsControlsAndTheFirstRowHighlighted();
  void filterListsTheChosenCategoryOnly();
  void rowsArePaintedInTheirCategoryColours();
  void currentRowIsFramedAndHeadingsUseTheListFont();
  void categoryBoxFollowsTheHighlightedRow();
  void formulaBoxScrollBarsFollowTheToken();
  void selectPreparesTheTextInTheFormulaBox();
  void rowSelectedByAScreenReaderIsTheOneChosen();
  void tokenInsertedWithoutCategoryShowsTheNoCategoryName();
  void closeButtonCancelsAndCloseBoxKeepsTheResult();
  void recordButtonsAndKeysOpenTheTokenForm();
  void headerClicksSortAndThenRestoreTheStandardOrder();
  void sortedRowsOfEqualTextKeepTheStandardOrderAndTheFilter();
  void placementAndSplitterAreSavedAndRestored();

 private:
  void addCategory(std::int32_t id, const char* name, zorv::Colour fore, zorv::Colour back,
                   bool hidden);
  void addToken(const char* name, std::int32_t category, const char* description, const char* text,
                int protectedFlag = 0);
  // The argument is the result the browser starts with; leaving by the close box gives it back
  // unchanged.
  TokenBrowser& open(std::string result = {});

  std::unique_ptr<QTemporaryDir> directory_;
  std::unique_ptr<zorv::tokens::TokenStore> store_;
  std::unique_ptr<zorv::platform::IniFile> placement_;
  zorv::settings::ThemeRecord theme_;
  zorv::settings::SystemDefaults defaults_;
  zorv::RecordingMessageSink messages_;
  ScriptedPrompt prompt_;
  // Handed to the browser when open() builds it, so a test has to set it beforehand.
  bool noCalcPrompts_ = false;
  // Each request with a copy of the store's current token as it was when the form was asked for.
  std::vector<std::pair<TokenRequest, zorv::tokens::TokenRecord>> formRequests_;
  // What the category selection returns on the next click of the filter button; empty means the
  // user cancelled.
  std::optional<zorv::tokens::CategoryRecord> categoryAnswer_;
  // Declared last and so destroyed first, since it works on the store, prompt and placement above.
  std::unique_ptr<TokenBrowser> browser_;
};

// Everything a test may have changed is set back here, since the same test object runs them one
// after another. If a QVERIFY here fails, QtTest skips the test itself.
void TokenBrowserTest::init() {
  directory_ = std::make_unique<QTemporaryDir>();
  QVERIFY(directory_->isValid());
  store_ = std::make_unique<zorv::tokens::TokenStore>();
  QVERIFY(store_->OpenTokenStore(zorv::windows::ToLatin1(directory_->path()), kUncatFg, kUncatBg,
                                 messages_));
  placement_ = std::make_unique<zorv::platform::IniFile>(
      zorv::windows::ToLatin1(directory_->filePath(QStringLiteral("Zorv.ini"))));
  theme_ = {};
  theme_.browseGrid = 0x800000;
  theme_.browseGridF = 0xFFFFFF;
  defaults_ = {};
  defaults_.uncatFg = kUncatFg;
  defaults_.uncatBg = kUncatBg;
  prompt_ = {};
  messages_.messages.clear();
  noCalcPrompts_ = false;
  formRequests_.clear();
  categoryAnswer_.reset();

  // One category for each rule: Geometry is ordinary, Alone is hidden unless it is the filter, and
  // Uncoloured has both colours 0 and so falls back to the uncategorised ones.
  addCategory(kGeometry, "Geometry", 0x0000FF, 0x00FFFF, false);
  addCategory(kAlone, "Alone", 0x008000, 0xFFFFFF, true);
  addCategory(kUncoloured, "Uncoloured", 0, 0, false);
  // Insertion order matters: it gives the SysIDs 1 to 7, which order the tokens within a category.
  // The unfiltered list runs through the categories -7, 0, 2, 4 and 99, with Secret in category 3
  // left out.
  addToken("Circle", kGeometry, "Area of a circle", "(Pi*[NRadius of the circle]^2)");
  addToken("Secret", kAlone, "Only when filtered", "42");
  addToken("Loose", 0, "No category chosen", "1+1");
  addToken("Blank", 0, "", "2+2");
  addToken("Minus seven", zorv::tokens::kNoCategoryId, "The no-category entry", "7");
  addToken("Plain", kUncoloured, "Colours both zero", "3");
  // No category 99 exists, which covers a token whose category cannot be found.
  addToken("Orphan", 99, "Category missing", "4");
}

// The browser goes first because it uses the store and the placement. The directory goes last,
// after the objects that work on files in it.
void TokenBrowserTest::cleanup() {
  browser_.reset();
  store_.reset();
  placement_.reset();
  directory_.reset();
}

// A failed QVERIFY marks the test as failed but only leaves this helper; the calling function
// carries on.
void TokenBrowserTest::addCategory(std::int32_t id, const char* name, zorv::Colour fore,
                                   zorv::Colour back, bool hidden) {
  zorv::tokens::CategoryRecord record;
  record.sysId = id;
  record.categoryType = zorv::tokens::kListedCategoryType;
  record.decription = name;
  record.foreColor = fore;
  record.backColor = back;
  record.hidden = hidden ? 1 : 0;
  QVERIFY(store_->InsertCategory(record));
}

void TokenBrowserTest::addToken(const char* name, std::int32_t category, const char* description,
                                const char* text, int protectedFlag) {
  // The SysID is not set here, so the tests read it back from the model when they need it.
  zorv::tokens::TokenRecord record;
  record.category = category;
  record.name = name;
  record.description = description;
  record.token = text;
  record.protectedFlag = static_cast<std::uint8_t>(protectedFlag);
  QVERIFY(store_->InsertToken(record));
}

// Replaces the browser of an earlier call, so a reference from that call must not be used any
// more. Tokens and settings a test needs are put in place before the call.
TokenBrowser& TokenBrowserTest::open(std::string result) {
  zorv::windows::TokenBrowserActions actions;
  // Reads the member at the time of the click, so a test can change the answer between clicks on
  // one browser.
  actions.selectCategory = [this](QWidget&) { return categoryAnswer_; };
  actions.editToken = [this](QWidget&, TokenRequest request) {
    // Copied before the name is changed below, so the record shows what the browser handed over
    // and not what the form made of it.
    formRequests_.emplace_back(request, store_->CurrentToken());
    // Plays a user who fills in the form and accepts it, so the browser has a new token to show
    // when the form returns.
    if (request == TokenRequest::Insert) {
      store_->CurrentToken().name = "Added";
      store_->InsertToken();
    }
  };
  browser_ = std::make_unique<TokenBrowser>(
      zorv::windows::TokenBrowserServices{*store_, theme_, defaults_, placement_.get(), prompt_,
                                          messages_, noCalcPrompts_, std::move(actions)},
      std::move(result));
  browser_->Open();
  return *browser_;
}

void TokenBrowserTest::opensWithItsControlsAndTheFirstRowHighlighted() {
  TokenBrowser& browser = open();
  QVERIFY(browser.isVisible());
  QCOMPARE(browser.windowTitle(), QStringLiteral("Select a token to add to the clipboard"));
  struct Button {
    const char* name;
    const char* text;
    const char* toolTip;
  };
  const Button buttons[] = {
      {"?FilterOn", "&+", "Select a filter category\n(Alt plus)"},
      {"?FilterOff", "&-", "Filter off\n(Alt minus)"},
      {"?Select", "Copy &Token to Clipboard", ""},
      {"?View", "&V", "View Record\n(Alt V)"},
      {"?Insert", "&Insert", "Insert a record\n(Alt I)"},
      {"?Change", "Ch&ange", "Change the record\n(Alt A)"},
      {"?Delete", "&Delete", "Delete the record\n(Alt D)"},
      {"?Close", "Cancel", "Close window\n(Alt C)"},
  };
  for (const Button& expected : buttons) {
    // Looked up as the common base class, since some of these are tool buttons and others push
    // buttons.
    auto* button = browser.findChild<QAbstractButton*>(QString::fromLatin1(expected.name));
    QVERIFY2(button != nullptr, expected.name);
    QCOMPARE(button->text(), QString::fromLatin1(expected.text));
    QCOMPARE(button->toolTip(), QString::fromLatin1(expected.toolTip));
  }
  QCOMPARE(browser.model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
           QStringLiteral("Name"));
  QCOMPARE(browser.model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
           QStringLiteral("Description"));
  // The standard order: by category id, then SysID; "Display alone" hidden.
  QCOMPARE(ListedNames(browser.model()), (std::vector<std::string>{"Minus seven", "Loose", "Blank",
                                                                   "Circle", "Plain", "Orphan"}));
  // The first row is highlighted without any click, and the formula box already shows its text,
  // the "7" of "Minus seven".
  QCOMPARE(browser.currentRow(), 0);
  QCOMPARE(browser.formulaBox()->toPlainText(), QStringLiteral("7"));
  QVERIFY(!browser.filterOffButton()->isEnabled());
  // Highlighted rows in the theme's browse colours.
  QCOMPARE(browser.list()->palette().color(QPalette::Highlight), QColor(0x00, 0x00, 0x80));
  QCOMPARE(browser.list()->palette().color(QPalette::HighlightedText), QColor(Qt::white));
}

// The cases run on one browser and build on each other: each starts from the filter the one before
// it left, so their order must not change.
void TokenBrowserTest::filterListsTheChosenCategoryOnly() {
  TokenBrowser& browser = open();
  struct Case {
    const char* what;
    std::optional<zorv::tokens::CategoryRecord> answer;
    std::vector<std::string> listed;
    const char* box;
    bool filterOn;
  };
  auto category = [this](std::int32_t id) { return store_->FindCategory(id); };
  const std::vector<std::string> unfiltered{"Minus seven", "Loose", "Blank",
                                            "Circle",      "Plain", "Orphan"};
  // The filter category and the no-category flag are separate. After Alone, choosing the
  // no-category entry lists "Minus seven" but the text stays "Alone". Cancelling then drops only
  // the flag, so the full list returns with the filter off. After Geometry no flag is set, so
  // cancelling changes nothing.
  const Case cases[] = {
      {"display alone", category(kAlone), {"Secret"}, "Alone", true},
      // The no-category entry lists -7 only, and keeps the filter text.
      {"no category", category(zorv::tokens::kNoCategoryId), {"Minus seven"}, "Alone", true},
      // Cancelling keeps the filter category but clears the no-category flag.
      {"cancel after no category", std::nullopt, unfiltered, "Alone", false},
      {"geometry", category(kGeometry), {"Circle"}, "Geometry", true},
      {"cancel after geometry", std::nullopt, {"Circle"}, "Geometry", true},
  };
  for (const Case& c : cases) {
    // Set before the click, which asks for the category at once.
    categoryAnswer_ = c.answer;
    browser.filterButton()->click();
    QVERIFY2(ListedNames(browser.model()) == c.listed, c.what);
    QVERIFY2(browser.filterDesc() == c.box, c.what);
    QVERIFY2(browser.filterOffButton()->isEnabled() == c.filterOn, c.what);
  }
  // Circle is the only row left and is highlighted, so the category box names its category.
  QCOMPARE(browser.categoryBox()->text(), QStringLiteral("Geometry"));
  // Unlike cancelling the selection, this button clears the filter text as well as the filter.
  browser.filterOffButton()->click();
  QCOMPARE(ListedNames(browser.model()), unfiltered);
  QCOMPARE(browser.filterDesc(), std::string());
  QVERIFY(!browser.filterOffButton()->isEnabled());
}

void TokenBrowserTest::rowsArePaintedInTheirCategoryColours() {
  TokenBrowser& browser = open();
  struct Case {
    const char* name;
    zorv::Colour fore;
    zorv::Colour back;
  };
  // Only Circle has usable colours of its own. The others reach the fallback pair by different
  // routes: no category, an unknown one, one with both colours 0, and the no-category entry.
  const Case cases[] = {
      {"Circle", 0x0000FF, 0x00FFFF},  // its category's colours
      {"Loose", kUncatFg, kUncatBg},   // category 0
      {"Orphan", kUncatFg, kUncatBg},  // category missing
      {"Plain", kUncatFg, kUncatBg},   // colours both 0
      {"Minus seven", kUncatFg, kUncatBg},
  };
  const zorv::windows::TokenListModel& model = browser.model();
  for (const Case& c : cases) {
    const int row = RowNamed(model, c.name);
    QVERIFY2(row >= 0, c.name);
    // Both columns are checked, since the model answers for each cell and a row must look uniform.
    for (int column = 0; column < 2; ++column) {
      const QModelIndex index = model.index(row, column);
      QVERIFY2(
          model.data(index, Qt::ForegroundRole).value<QColor>() == zorv::windows::ToQColor(c.fore),
          c.name);
      QVERIFY2(
          model.data(index, Qt::BackgroundRole).value<QColor>() == zorv::windows::ToQColor(c.back),
          c.name);
    }
  }
  // Equal colours count as none.
  zorv::tokens::CategoryRecord same;
  // Text in 0x123456 on a background of 0x123456 could not be read, so equal colours lead to the
  // fallback pair; both being 0 is one case of this.
  same.foreColor = same.backColor = 0x123456;
  QVERIFY((zorv::windows::RowColours(&same, kUncatFg, kUncatBg) ==
           zorv::windows::CategoryColours{kUncatFg, kUncatBg}));
}

void TokenBrowserTest::currentRowIsFramedAndHeadingsUseTheListFont() {
  // A highlight nearly the colour of the rows (as in the Red theme): the
  // current row still stands out by its frame in the highlighted text colour.
  theme_.browseGrid = 0xFFFF00;  // the Geometry rows' background
  // Theme and fonts are changed before open(), because the browser is built with them there.
  theme_.browseGridF = 0x000080;
  defaults_.lNoteFontName = "DejaVu Sans";
  defaults_.lNoteFontSize = 14;
  TokenBrowser& browser = open();
  QTableView* list = browser.list();
  browser.resize(700, 500);
  // Lets the resize and layout take effect before the list is painted into the picture.
  QApplication::processEvents();
  // The viewport is grabbed, not the whole list, because visualRect() gives its positions in
  // viewport coordinates.
  const QImage picture = list->viewport()->grab().toImage();
  const QColor frame = zorv::windows::ToQColor(theme_.browseGridF);
  const QRect current = list->visualRect(list->model()->index(0, 0));
  const QRect next = list->visualRect(list->model()->index(1, 0));
  // One point halfway down the left edge and one halfway along the top edge of the current row
  // must both have the frame colour.
  QCOMPARE(picture.pixelColor(current.left(), current.center().y()), frame);
  QCOMPARE(picture.pixelColor(current.center().x(), current.top()), frame);
  // The same point on the next row must differ, which shows that the frame belongs to the current
  // row and is not a grid line.
  QVERIFY(picture.pixelColor(next.left(), next.center().y()) != frame);

  auto* header = dynamic_cast<zorv::windows::BrowseHeader*>(list->horizontalHeader());
  QVERIFY(header != nullptr);
  // The headings use the same pair of theme colours as the highlighted row.
  QCOMPARE(header->fillColour(), zorv::windows::ToQColor(theme_.browseGrid));
  QCOMPARE(header->textColour(), frame);
  // A heading of fixed height could cut off the larger list font set above.
  QVERIFY(header->height() >= QFontMetrics(list->font()).height());
}

void TokenBrowserTest::categoryBoxFollowsTheHighlightedRow() {
  TokenBrowser& browser = open();
  struct Case {
    const char* name;
    const char* box;
    zorv::Colour fore;
    zorv::Colour back;
  };
  // Loose and Blank both have category 0; only the description decides whether the box names the
  // missing category or stays empty. Orphan's unknown category is treated like none.
  const Case cases[] = {
      {"Circle", "Geometry", 0x0000FF, 0x00FFFF},
      {"Loose", "-- no category --", kUncatFg, kUncatBg},
      {"Blank", "", kUncatFg, kUncatBg},
      {"Orphan", "-- no category --", kUncatFg, kUncatBg},
  };
  for (const Case& c : cases) {
    browser.setCurrentRow(RowNamed(browser.model(), c.name));
    QVERIFY2(browser.categoryBox()->text() == QString::fromLatin1(c.box), c.name);
    // The box is transparent: its frame's fill is its background.
    QVERIFY2(zorv::windows::FrameBox::Of(*browser.categoryBox())->fillColour() ==
                 zorv::windows::ToQColor(c.back),
             c.name);
    QVERIFY2(
        browser.categoryBox()->palette().color(QPalette::Text) == zorv::windows::ToQColor(c.fore),
        c.name);
  }
}

void TokenBrowserTest::formulaBoxScrollBarsFollowTheToken() {
  // 300 digits in one line, with only the sideways scroll flag set.
  zorv::tokens::TokenRecord wide;
  wide.name = "Wide";
  wide.token = std::string(300, '1');
  wide.lrScroll = 1;
  QVERIFY(store_->InsertToken(wide));
  // The same record is used again, so its id is set back to 0 before it is stored as a second
  // token.
  wide.sysId = 0;
  wide.name = "Tall";
  wide.lrScroll = 0;
  wide.udScroll = 1;
  QVERIFY(store_->InsertToken(wide));
  TokenBrowser& browser = open();
  struct Case {
    const char* name;
    Qt::ScrollBarPolicy horizontal;
    Qt::ScrollBarPolicy vertical;
  };
  // A set flag permits the bar when the text needs it and does not force it; without the flag the
  // bar stays off even for 300 characters. Loose has neither flag.
  const Case cases[] = {
      {"Wide", Qt::ScrollBarAsNeeded, Qt::ScrollBarAlwaysOff},
      {"Tall", Qt::ScrollBarAlwaysOff, Qt::ScrollBarAsNeeded},
      {"Loose", Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff},
  };
  for (const Case& c : cases) {
    browser.setCurrentRow(RowNamed(browser.model(), c.name));
    QVERIFY2(browser.formulaBox()->horizontalScrollBarPolicy() == c.horizontal, c.name);
    QVERIFY2(browser.formulaBox()->verticalScrollBarPolicy() == c.vertical, c.name);
  }
}

// A screen reader selects a row through the list's accessible table; the
// formula box, the category box and the select action follow it.
void TokenBrowserTest::rowSelectedByAScreenReaderIsTheOneChosen() {
  TokenBrowser& browser = open();
  const int circle = RowNamed(browser.model(), "Circle");
  // Row 0 is highlighted on opening, so only a later row shows that the selection really moved
  // something.
  QVERIFY(circle > 0);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(browser.list());
  QVERIFY(list != nullptr && list->tableInterface() != nullptr);
  QVERIFY(list->tableInterface()->selectRow(circle));
  QCOMPARE(list->tableInterface()->selectedRows(), QList<int>{circle});
  // Qt keeps the selected row and the current row apart. Selecting through the accessible table
  // must move the browser's current row too, or the boxes and the select button would still work
  // on the first row.
  QCOMPARE(browser.currentRow(), circle);
  QCOMPARE(browser.formulaBox()->toPlainText(), QStringLiteral("(Pi*[NRadius of the circle]^2)"));
  QCOMPARE(browser.categoryBox()->text(), QStringLiteral("Geometry"));
  // Answers Circle's one placeholder, so "(Pi*[NRadius of the circle]^2)" becomes "(Pi*3^2)".
  prompt_.answers = {"3"};
  QTest::mouseClick(browser.selectButton(), Qt::LeftButton);
  QVERIFY(browser.chosen().has_value());
  QCOMPARE(browser.chosen()->name, std::string("Circle"));
  QCOMPARE(browser.result(), std::string("(Pi*3^2)"));
}

void TokenBrowserTest::tokenInsertedWithoutCategoryShowsTheNoCategoryName() {
  // Through the token form, on a new library with and without the standard
  // tokens. Without a category the box names none only for a token with a
  // description; the -7 entry has a name of its own.
  struct Case {
    const char* what;
    bool seeded;
    const char* categoryId;  // typed into the form's category id entry, else left as it is
    const char* description;
    const char* box;
  };
  const Case cases[] = {
      {"new library, no category", false, nullptr, "Typed", "-- no category --"},
      {"new library, category 0", false, "0", "Typed", "-- no category --"},
      {"new library, the -7 entry", false, "-7", "", "-- no category --"},
      {"new library, no description", false, nullptr, "", ""},
      {"standard tokens, no category", true, nullptr, "Typed", "-- no category --"},
      {"standard tokens, the -7 entry", true, "-7", "Typed", "-- no category --"},
  };
  for (const Case& c : cases) {
    // Each case has its own library, not the one from init(). The browser is declared after the
    // store and directory, so it is destroyed before them.
    QTemporaryDir fresh;
    zorv::tokens::TokenStore store;
    QVERIFY(
        store.OpenTokenStore(zorv::windows::ToLatin1(fresh.path()), kUncatFg, kUncatBg, messages_));
    if (c.seeded)
      zorv::tokens::SeedStandardTokens(store, messages_);
    // Uses the real window actions instead of the recording ones, so the token form itself opens.
    // No placement file is passed.
    TokenBrowser browser(
        zorv::windows::TokenBrowserServices{
            store, theme_, defaults_, nullptr, prompt_, messages_, noCalcPrompts_,
            zorv::windows::TokenBrowserActions::Windows(store, theme_, defaults_, nullptr)},
        {});
    browser.Open();
    // Scheduled before the Insert key is sent, because the form then holds up keyClick() until it
    // is closed; the timer fires while the form is open and fills it in.
    QTimer::singleShot(0, &browser, [&c] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<zorv::windows::TokenForm*>(widget);
            form != nullptr && form->isVisible()) {
          // A null id leaves the category the form proposes by itself, which is a different case
          // from typing "0".
          if (c.categoryId != nullptr)
            form->categoryIdEntry()->setText(QString::fromLatin1(c.categoryId));
          form->nameEntry()->setText(QStringLiteral("New"));
          form->descriptionEntry()->setText(QString::fromLatin1(c.description));
          form->formulaBox()->setPlainText(QStringLiteral("1+2"));
          form->okButton()->click();
          return;
        }
      }
    });
    QTest::keyClick(browser.list(), Qt::Key_Insert);
    // After the form closes the highlight must be on the new token, wherever the order has placed
    // it.
    const int row = browser.currentRow();
    QVERIFY2(row >= 0, c.what);
    QCOMPARE(browser.model().row(row).token.name, std::string("New"));
    QVERIFY2(browser.categoryBox()->text() == QString::fromLatin1(c.box),
             qPrintable(QString::fromLatin1(c.what) + ": " + browser.categoryBox()->text()));
  }
}

// Each case highlights a token, optionally edits the formula box, clicks select and compares the
// result, the prompts asked and the stored token.
void TokenBrowserTest::selectPreparesTheTextInTheFormulaBox() {
  // Two placeholders differ only in the case of one letter and still count as two parameters, each
  // with its own prompt.
  addToken("Trapezoid", kGeometry, "Area of a trapezoid",
           "(([NLength of base 1]+[Nlength of base 1])/2)*[NHeight1] {area}");
  addToken("Sine", kGeometry, "Sine", "SIN([AThe angle]*Deg2Rad)", 1);
  struct Case {
    const char* name;
    const char* edited;  // replaces the formula box's text when set
    bool noPrompts;
    std::deque<std::string> answers;
    const char* result;
    std::vector<std::string> asked;
  };
  // Trapezoid's height is asked first though it stands last in the text, so the answers 4, 2, 3
  // give "((2+3)/2)*4", and the "{area}" remark is dropped. UserCancel empties the result, while a
  // blank answer leaves the placeholder in place. With prompts turned off nothing is asked and the
  // placeholder is removed, giving "SIN(*Deg2Rad)".
  const Case cases[] = {
      {"Trapezoid",
       nullptr,
       false,
       {"4", "2", "3"},
       "((2+3)/2)*4",
       {"[NHeight1]", "[NLength of base 1]", "[Nlength of base 1]"}},
      {"Circle", "[NRadius of the circle]*2", false, {"5"}, "5*2", {"[NRadius of the circle]"}},
      {"Circle", nullptr, false, {"UserCancel"}, "", {"[NRadius of the circle]"}},
      {"Circle",
       nullptr,
       false,
       {""},
       "(Pi*[NRadius of the circle]^2)",
       {"[NRadius of the circle]"}},
      {"Sine", nullptr, true, {}, "SIN(*Deg2Rad)", {}},
  };
  for (const Case& c : cases) {
    noCalcPrompts_ = c.noPrompts;
    // Clears the questions recorded in the previous case as well as its answers.
    prompt_ = {};
    prompt_.answers = c.answers;
    TokenBrowser& browser = open();
    browser.setCurrentRow(RowNamed(browser.model(), c.name));
    // Edited only after the row is chosen, since moving the highlight refills the box.
    if (c.edited != nullptr)
      browser.formulaBox()->setPlainText(QString::fromLatin1(c.edited));
    const std::int32_t sysId = browser.model().row(browser.currentRow()).token.sysId;
    // A copy taken before the click, to compare with what the store holds afterwards.
    const std::string stored = store_->FindToken(sysId)->token;
    browser.selectButton()->click();
    QVERIFY2(!browser.isVisible(), c.name);
    QVERIFY2(browser.result() == c.result, browser.result().c_str());
    QVERIFY2(prompt_.asked == c.asked, c.name);
    // Each prompt must carry the description of the token being inserted.
    for (const std::string& description : prompt_.descriptions)
      QCOMPARE(description, store_->FindToken(sysId)->description);
    QVERIFY(browser.chosen().has_value());
    QCOMPARE(browser.chosen()->sysId, sysId);
    // The edits go into what is inserted, never into the stored token.
    QCOMPARE(store_->FindToken(sysId)->token, stored);
  }
}

// Three ways of leaving: the Cancel button gives UserCancel, the close box leaves the starting
// result alone, and a double-click works like the select button.
void TokenBrowserTest::closeButtonCancelsAndCloseBoxKeepsTheResult() {
  TokenBrowser& first = open();
  first.closeButton()->click();
  QVERIFY(!first.isVisible());
  QCOMPARE(first.result(), std::string("UserCancel"));

  TokenBrowser& second = open("as passed");
  second.close();
  QCOMPARE(second.result(), std::string("as passed"));

  // A double-click selects.
  TokenBrowser& third = open();
  // Row 1 is Loose, whose "1+1" has no placeholders and so comes back without a prompt.
  const QRect cell = third.list()->visualRect(third.model().index(1, 0));
  QTest::mouseClick(third.list()->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(third.list()->viewport(), Qt::LeftButton, {}, cell.center());
  QCOMPARE(third.result(), std::string("1+1"));
}

void TokenBrowserTest::recordButtonsAndKeysOpenTheTokenForm() {
  TokenBrowser& browser = open();
  browser.setCurrentRow(RowNamed(browser.model(), "Circle"));
  // Kept as a value to compare with the records the form receives.
  const std::int32_t circle = browser.model().row(browser.currentRow()).token.sysId;
  browser.findChild<QToolButton*>(QStringLiteral("?View"))->click();
  browser.findChild<QToolButton*>(QStringLiteral("?Change"))->click();
  browser.findChild<QToolButton*>(QStringLiteral("?Delete"))->click();
  // The Delete key must ask for the same as the Delete button, and Ctrl+Enter the same as Change.
  QTest::keyClick(browser.list(), Qt::Key_Delete);
  QTest::keyClick(browser.list(), Qt::Key_Return, Qt::ControlModifier);
  const TokenRequest expected[] = {TokenRequest::View, TokenRequest::Change, TokenRequest::Delete,
                                   TokenRequest::Delete, TokenRequest::Change};
  QCOMPARE(formRequests_.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    QVERIFY(formRequests_[i].first == expected[i]);
    // The browser has to make the highlighted row the store's current token before it opens the
    // form, since the callback is given only the request.
    QCOMPARE(formRequests_[i].second.sysId, circle);
  }

  // Insert hands the form a primed blank token; the list then shows it.
  formRequests_.clear();
  QTest::keyClick(browser.list(), Qt::Key_Insert);
  QCOMPARE(formRequests_.size(), std::size_t{1});
  QVERIFY(formRequests_[0].first == TokenRequest::Insert);
  QCOMPARE(formRequests_[0].second.name, std::string());
  // init() stored seven tokens, so the blank record already carries the next id, 8.
  QCOMPARE(formRequests_[0].second.sysId, 8);
  // "Added" is the name given by the callback in open(); the highlight has moved from Circle to
  // the new row.
  QCOMPARE(browser.model().row(browser.currentRow()).token.name, std::string("Added"));
}

void TokenBrowserTest::headerClicksSortAndThenRestoreTheStandardOrder() {
  TokenBrowser& browser = open();
  QHeaderView* header = browser.list()->horizontalHeader();
  const std::vector<std::string> standard = ListedNames(browser.model());
  // Clicks five pixels inside the column's left edge at half height, as a user would, so the
  // header's own handling is tested and not just the model's sort.
  auto click = [&](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  };
  // Clicks on one heading go through three states: ascending, descending, then back to the order
  // by category and SysID.
  click(0);
  QCOMPARE(
      ListedNames(browser.model()),
      (std::vector<std::string>{"Blank", "Circle", "Loose", "Minus seven", "Orphan", "Plain"}));
  click(0);
  QCOMPARE(ListedNames(browser.model()), (std::vector<std::string>{"Plain", "Orphan", "Minus seven",
                                                                   "Loose", "Circle", "Blank"}));
  click(0);
  QCOMPARE(ListedNames(browser.model()), standard);
  // Another column starts again with ascending order.
  click(1);
  QCOMPARE(browser.model().row(0).token.name, std::string("Blank"));  // empty description first
}

void TokenBrowserTest::sortedRowsOfEqualTextKeepTheStandardOrderAndTheFilter() {
  // In the standard order "Twin" (no category) comes before "twin" and
  // "TWIN" (Geometry, by SysID); their descriptions tell them apart.
  addToken("twin", kGeometry, "first", "1");
  addToken("Twin", 0, "second", "2");
  addToken("TWIN", kGeometry, "third", "3");
  TokenBrowser& browser = open();
  // The three names count as equal in sorting, so descriptions are compared to show which row is
  // which.
  auto descriptions = [&browser] {
    std::vector<std::string> listed;
    for (int row = 0; row < browser.model().rowCount(); ++row)
      listed.push_back(browser.model().row(row).token.description);
    return listed;
  };
  using Listed = std::vector<std::string>;
  browser.model().sort(0, Qt::AscendingOrder);
  QCOMPARE(ListedNames(browser.model()), (Listed{"Blank", "Circle", "Loose", "Minus seven",
                                                 "Orphan", "Plain", "Twin", "twin", "TWIN"}));
  // Only different names change places. The three equal ones stay "second", "first", "third";
  // simply reversing the ascending list would give "third", "first", "second".
  browser.model().sort(0, Qt::DescendingOrder);
  QCOMPARE(descriptions(),
           (Listed{"second", "first", "third", "Colours both zero", "Category missing",
                   "The no-category entry", "No category chosen", "Area of a circle", ""}));
  // Filtering keeps the descending sort: "second" has no category and drops out, and Circle still
  // follows the other two.
  categoryAnswer_ = store_->FindCategory(kGeometry);
  browser.filterButton()->click();
  QCOMPARE(descriptions(), (Listed{"first", "third", "Area of a circle"}));
  browser.model().sort(1, Qt::AscendingOrder);
  QCOMPARE(descriptions(), (Listed{"Area of a circle", "first", "third"}));
}

void TokenBrowserTest::placementAndSplitterAreSavedAndRestored() {
  TokenBrowser& first = open();
  // Opening alone writes nothing; the placement is saved when the browser is left.
  QVERIFY(!placement_->HasKey(zorv::settings::kTokenBrowserSection, "XPos"));
  first.resize(first.size() + QSize(40, 60));
  const QList<int> sizes = first.splitter()->sizes();
  // Moves 30 pixels from the upper to the lower pane and keeps the sum, so only the divider
  // changes place.
  first.splitter()->setSizes({sizes[0] - 30, sizes[1] + 30});
  const QSize size = first.size();
  first.closeButton()->click();
  // The default 0 is returned when the key is missing, so a value above 0 shows that the divider
  // was written.
  const int split =
      placement_->ReadInt(zorv::settings::kTokenBrowserSection, "mhSplit SplitRegion", 0);
  QVERIFY(split > 0);
  QCOMPARE(placement_->ReadInt(zorv::settings::kTokenBrowserSection, "Width", 0), size.width());

  TokenBrowser& second = open();
  QCOMPARE(second.size(), size);
  // The saved value is the divider's distance from the top of the window, not a pane height, so
  // the handle is mapped to the window. Handle 1 is the one between the two panes; QSplitter keeps
  // handle 0 hidden.
  QCOMPARE(second.splitter()->handle(1)->mapTo(&second, QPoint(0, 0)).y(), split);
}

// Creates the QApplication and the single test object on which the slots run in turn, which is why
// init() and cleanup() have to restore its members.
QTEST_MAIN(TokenBrowserTest)
#include "TokenBrowserTest.moc"
