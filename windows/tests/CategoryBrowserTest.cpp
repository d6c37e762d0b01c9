// The category browser: its rows and their colours, selection, the form
// requests of its buttons and keys, header sorting and the letter search.

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "common/Messages.h"
#include "platform/IniFile.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "tokens/TokenStore.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/kit/theme/Theme.h"
#include "windows/tests/CategoryTestStore.h"
#include "windows/tokens/CategoryBrowser.h"
#include "windows/tokens/CategoryForm.h"
#include "windows/tokens/CategoryListModel.h"

using zorv::tokens::CategoryRecord;
using zorv::windows::CategoryBrowseMode;
using zorv::windows::CategoryBrowser;
using zorv::windows::CategoryForm;
using zorv::windows::CategoryListModel;
using zorv::windows::ToQColor;

namespace {

// Runs `act` on the category form once it is shown by a modal call.
void WhenFormShows(const std::function<void(CategoryForm&)>& act) {
  // The zero timer fires on the next turn of the event loop, which is the one the modal form runs.
  // So WhenFormShows has to be called before the click or key that opens the form. Whatever `act`
  // captures by reference must live until that modal call returns.
  QTimer::singleShot(0, [act] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      // A closed form may still be among the top-level widgets, so visibility picks the one now on
      // screen. The loop stops after `act`, because `act` usually closes the form.
      if (auto* form = qobject_cast<CategoryForm*>(widget); form != nullptr && form->isVisible()) {
        act(*form);
        return;
      }
    }
    // QFAIL leaves just this lambda. The failure is recorded, but the test function that queued
    // the timer carries on.
    QFAIL("no category form shown");
  });
}

}  // namespace

// Qt Test runs init() before each test slot and cleanup() after it, all on one object. Fields keep
// their values from slot to slot unless init() sets them again.
class CategoryBrowserTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void listsTypeSevenCategoriesByName();
  void cellColoursFollowCategoryAndTheme();
  void selectionReturnsTheHighlightedCategory();
  void rowSelectedByAScreenReaderIsTheOneActedOn();
  void buttonsAndKeysOpenTheForm();
  void noCategoryEntryOpensReadOnly();
  void deleteRemovesTheRowAfterConfirmation();
  void headerClickSortsAndLetterSearches();
  void placementIsReadButNeverWritten();

 private:
  std::unique_ptr<CategoryBrowser> makeBrowser(CategoryBrowseMode mode);
  QStringList names(const CategoryBrowser& browser) const;

  std::unique_ptr<CategoryTestStore> library_;
  // Points into *library_, so it is valid from init() until cleanup() resets the library.
  zorv::tokens::TokenStore* store_ = nullptr;
  zorv::settings::ThemeRecord theme_;
  zorv::settings::SystemDefaults defaults_;
};

// Gives each test a new store. If the store did not open, the QVERIFY fails init() and Qt Test
// skips the test that would have followed.
void CategoryBrowserTest::init() {
  library_ = std::make_unique<CategoryTestStore>();
  QVERIFY(library_->opened);
  store_ = &library_->store;
  // Clearing the whole record drops what an earlier test set, such as browseTransparent, which the
  // colour test leaves at 1.
  theme_ = {};
  theme_.id = 1;
  theme_.browseGrid = 0x800000;
  theme_.browseGridF = 0xFFFFFF;
  theme_.border = 0x808080;
  defaults_ = {};
  defaults_.nfg = 0x000080;
  defaults_.nbg = 0xF0F0F0;
}

void CategoryBrowserTest::cleanup() {
  library_.reset();
}

// Builds a browser with no placement file and opens it without blocking, so the caller can click
// its buttons and read its model directly. Theme and default changes meant for it must be made
// before this call.
std::unique_ptr<CategoryBrowser> CategoryBrowserTest::makeBrowser(CategoryBrowseMode mode) {
  auto browser = std::make_unique<CategoryBrowser>(*store_, theme_, defaults_, nullptr, mode);
  browser->Open();
  return browser;
}

// Reads the Category column through the model in its present row order, so the result also shows
// the effect of a sort, an insert or a delete.
QStringList CategoryBrowserTest::names(const CategoryBrowser& browser) const {
  QStringList shown;
  const CategoryListModel& model = browser.model();
  for (int row = 0; row < model.rowCount(); ++row) {
    shown << model.index(row, CategoryListModel::kCategoryColumn).data().toString();
  }
  return shown;
}

void CategoryBrowserTest::listsTypeSevenCategoriesByName() {
  library_->AddCategory("zeta", 0, 0xFFFFFF);
  library_->AddCategory("Alpha", 0, 0xFFFFFF);
  library_->AddCategory("9 digits", 0, 0xFFFFFF);
  auto browser = makeBrowser(CategoryBrowseMode::Browse);
  // The reserved hidden entry (type 8) is never listed.
  QCOMPARE(names(*browser), (QStringList{"-- no category --", "9 digits", "Alpha", "zeta"}));
  QCOMPARE(browser->currentRow(), 0);
  // '!' comes before '-' in the ordering, so the new name lands above "-- no category --". That
  // entry is sorted by its name like the others and is not pinned to the top. A second browser is
  // built to read the list afresh.
  library_->AddCategory("!first", 0, 0xFFFFFF);
  auto again = makeBrowser(CategoryBrowseMode::Browse);
  QCOMPARE(names(*again).front(), QString("!first"));
  const QAbstractItemModel& model = browser->model();
  QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Alone"));
  QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Category"));
  QCOMPARE(browser->list()->toolTip(), QString("Browsing the Categories file"));
  QCOMPARE(browser->windowTitle(), QString("Categories"));
}

void CategoryBrowserTest::cellColoursFollowCategoryAndTheme() {
  const std::int32_t plain = library_->AddCategory("Plain", 0, 0, 1);  // both 0: the defaults
  const std::int32_t red = library_->AddCategory("Red", 0x0000FF, 0xFFFFFF);
  // Both values of the flag run over the same three categories. They differ only in the
  // unhighlighted colours of the Alone cell.
  for (const bool transparent : {false, true}) {
    theme_.browseTransparent = transparent ? 1 : 0;
    auto browser = makeBrowser(CategoryBrowseMode::Browse);
    const CategoryListModel& model = browser->model();
    struct Case {
      std::int32_t sysId;
      QColor text;
      QColor background;
      int icon;
    };
    // One category falls back to the defaults, one has its own colours, and the third is the
    // no-category entry with the colours the test store gives it. Only "Plain" was added with the
    // flag 1, so only it expects an icon.
    const Case cases[] = {
        {.sysId = plain,
         .text = ToQColor(defaults_.nfg),
         .background = ToQColor(defaults_.nbg),
         .icon = 1},
        {.sysId = red, .text = ToQColor(0x0000FF), .background = ToQColor(0xFFFFFF), .icon = 0},
        {.sysId = zorv::tokens::kNoCategoryId,
         .text = ToQColor(CategoryTestStore::kUncatFg),
         .background = ToQColor(CategoryTestStore::kUncatBg),
         .icon = 0},
    };
    for (const Case& c : cases) {
      const int row = model.rowOf(c.sysId);
      QVERIFY(row >= 0);
      const auto& cells = model.row(row).cells;
      const auto& name = cells[CategoryListModel::kCategoryColumn];
      const auto& alone = cells[CategoryListModel::kAloneColumn];
      QCOMPARE(name.text, c.text);
      QCOMPARE(name.background, c.background);
      QCOMPARE(name.highlightedText, ToQColor(theme_.browseGridF));
      QCOMPARE(name.highlightedBackground, ToQColor(theme_.browseGrid));
      // The Alone cell uses one colour for text and background, so its value does not show as
      // text. For "Red" both are 0xFFFFFF when opaque; when transparent both are an invalid
      // QColor, meaning the cell sets no colour of its own.
      QCOMPARE(alone.text, transparent ? QColor() : c.background);
      QCOMPARE(alone.background, transparent ? QColor() : c.background);
      // The same holds under the highlight: text and background are both browseGrid, while the
      // name cell writes browseGridF on browseGrid.
      QCOMPARE(alone.highlightedText, ToQColor(theme_.browseGrid));
      QCOMPARE(alone.highlightedBackground, ToQColor(theme_.browseGrid));
      QCOMPARE(model.row(row).icon, c.icon);
      // The decoration must be missing, not merely blank, for a category whose icon is 0.
      const QModelIndex aloneCell = model.index(row, CategoryListModel::kAloneColumn);
      QCOMPARE(aloneCell.data(Qt::DecorationRole).isValid(), c.icon == 1);
    }
  }
}

void CategoryBrowserTest::selectionReturnsTheHighlightedCategory() {
  const std::int32_t work = library_->AddCategory("Work", 0x0000FF, 0x00FF00);
  {
    // This browser lives in its own block so that it is destroyed before the selecting one opens.
    auto browser = makeBrowser(CategoryBrowseMode::Browse);
    QVERIFY(!browser->selectButton()->isVisible());
  }
  auto browser = makeBrowser(CategoryBrowseMode::Select);
  QVERIFY(browser->selectButton()->isVisible());
  browser->setCurrentRow(browser->model().rowOf(work));
  browser->selectButton()->click();
  QCOMPARE(browser->result(), int(QDialog::Accepted));
  QVERIFY(browser->selected().has_value());
  QCOMPARE(browser->selected()->decription, std::string("Work"));
  // Selecting also leaves the store positioned on the chosen record, besides handing back a copy
  // through selected().
  QCOMPARE(store_->CurrentCategory().sysId, work);

  // The modal call: a double-click selects, the close button cancels.
  QTimer::singleShot(0, [work] {
    // Runs inside the event loop of the Select call below. The browser accepted above still exists
    // at that point, and the visibility test passes over it.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* shown = qobject_cast<CategoryBrowser*>(widget); shown && shown->isVisible()) {
        const QModelIndex cell =
            shown->model().index(shown->model().rowOf(work), CategoryListModel::kCategoryColumn);
        shown->setCurrentRow(cell.row());
        // visualRect gives viewport coordinates, so the clicks go to the viewport and not to the
        // list widget itself.
        const QPoint centre = shown->list()->visualRect(cell).center();
        // A table view takes a double-click only on the cell that was pressed before it, so a
        // plain click comes first, as from a real mouse.
        QTest::mouseClick(shown->list()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(shown->list()->viewport(), Qt::LeftButton, {}, centre);
        if (shown->isVisible()) {
          shown->closeButton()->click();  // the double-click failed; end the call
        }
      }
    }
  });
  // Blocks until the browser closes, which is why the timer is queued first. The same order holds
  // for the cancelled call below, which must return an empty optional.
  const auto chosen = CategoryBrowser::Select(*store_, theme_, defaults_, nullptr);
  QVERIFY(chosen.has_value());
  QCOMPARE(chosen->sysId, work);
  QTimer::singleShot(0, [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* shown = qobject_cast<CategoryBrowser*>(widget); shown && shown->isVisible()) {
        shown->closeButton()->click();
      }
    }
  });
  QVERIFY(!CategoryBrowser::Select(*store_, theme_, defaults_, nullptr).has_value());
}

void CategoryBrowserTest::rowSelectedByAScreenReaderIsTheOneActedOn() {
  library_->AddCategory("Alpha", 0, 0xFFFFFF);
  const std::int32_t beta = library_->AddCategory("Beta", 0, 0xFFFFFF);
  library_->AddCategory("Gamma", 0, 0xFFFFFF);
  enum class Action { Select, Change, Delete };
  // Delete comes last because it removes "Beta", which the other two actions look up.
  const Action actions[] = {Action::Select, Action::Change, Action::Delete};
  for (const Action action : actions) {
    auto browser = makeBrowser(action == Action::Select ? CategoryBrowseMode::Select
                                                        : CategoryBrowseMode::Browse);
    QCOMPARE(browser->currentRow(), 0);
    const int row = browser->model().rowOf(beta);
    QVERIFY(row > 0);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(browser->list());
    QVERIFY(list != nullptr && list->tableInterface() != nullptr);
    // Selects through the accessibility interface instead of setCurrentRow. The highlight starts
    // on row 0 and "Beta" is row 2, so if currentRow() did not follow, the buttons would act on
    // the no-category entry.
    QVERIFY(list->tableInterface()->selectRow(row));
    QCOMPARE(list->tableInterface()->selectedRows(), QList<int>{row});
    QCOMPARE(browser->currentRow(), row);
    zorv::windows::ScriptedDialogs dialogs;
    switch (action) {
      case Action::Select:
        browser->selectButton()->click();
        QVERIFY(browser->selected().has_value());
        QCOMPARE(browser->selected()->sysId, beta);
        break;
      case Action::Change: {
        QString shown;
        // Capturing `shown` by reference works because the click on Change returns only after the
        // form has closed.
        WhenFormShows([&shown](CategoryForm& form) {
          shown = form.nameEntry()->text();
          form.cancelButton()->click();
        });
        browser->changeButton()->click();
        QCOMPARE(shown, QString("Beta"));
        break;
      }
      case Action::Delete:
        dialogs.Script().AnswerNextMessage(zorv::windows::MessageAnswer::Yes);
        browser->deleteButton()->click();
        QVERIFY(!store_->FindCategory(beta).has_value());
        QCOMPARE(names(*browser), (QStringList{"-- no category --", "Alpha", "Gamma"}));
        break;
    }
  }
}

void CategoryBrowserTest::buttonsAndKeysOpenTheForm() {
  const std::int32_t work = library_->AddCategory("Work", 0x0000FF, 0x00FF00);
  auto browser = makeBrowser(CategoryBrowseMode::Browse);

  // Insert: a new category with the next id, highlighted afterwards.
  WhenFormShows([](CategoryForm& form) {
    QCOMPARE(form.windowTitle(), QString(CategoryForm::kInsertTitle));
    form.nameEntry()->setText("New one");
    form.okButton()->click();
  });
  browser->insertButton()->click();
  // "New one" sorts between '-' and 'W', so it takes row 1 and "Work" moves down to row 2.
  QCOMPARE(names(*browser), (QStringList{"-- no category --", "New one", "Work"}));
  QCOMPARE(browser->currentRow(), 1);
  QCOMPARE(browser->model().row(1).category.sysId, work + 1);

  // The Insert key too; cancelling releases the primed id.
  WhenFormShows([](CategoryForm& form) { form.cancelButton()->click(); });
  QTest::keyClick(browser->list(), Qt::Key_Insert);
  QCOMPARE(browser->model().rowCount(), 3);
  // Primes once more to see which id comes next. "New one" took work + 1, so work + 2 proves that
  // the cancelled form used none up; a lost id would give work + 3. The release then undoes this
  // priming.
  QVERIFY(store_->PrimeCategory());
  QCOMPARE(store_->CurrentCategory().sysId, work + 2);
  store_->ReleasePrimedCategory();

  // Change, by the button and by Ctrl+Enter.
  browser->setCurrentRow(browser->model().rowOf(work));
  WhenFormShows([](CategoryForm& form) {
    QCOMPARE(form.windowTitle(), QString(CategoryForm::kChangeTitle));
    form.nameEntry()->setText("Job");
    form.okButton()->click();
  });
  browser->changeButton()->click();
  QCOMPARE(store_->FindCategory(work)->decription, std::string("Job"));
  // Renaming "Work" to "Job" moves it above "New one", from row 2 to row 1. The highlight must
  // follow the category by its id and not stay on the row number.
  QCOMPARE(browser->model().row(browser->currentRow()).category.sysId, work);
  WhenFormShows([](CategoryForm& form) {
    form.nameEntry()->setText("Labour");
    form.okButton()->click();
  });
  // "Labour" still sorts before "New one", so the last row checked below stays "New one".
  QTest::keyClick(browser->list(), Qt::Key_Return, Qt::ControlModifier);
  QCOMPARE(store_->FindCategory(work)->decription, std::string("Labour"));
  QCOMPARE(names(*browser).back(), QString("New one"));
}

// Change and Delete both lead to the view form for this entry. Delete neither asks for
// confirmation nor removes the row.
void CategoryBrowserTest::noCategoryEntryOpensReadOnly() {
  auto browser = makeBrowser(CategoryBrowseMode::Browse);
  browser->setCurrentRow(browser->model().rowOf(zorv::tokens::kNoCategoryId));
  zorv::windows::ScriptedDialogs dialogs;
  for (QToolButton* button : {browser->changeButton(), browser->deleteButton()}) {
    // Starts false and is set only inside the form's callback, so the check after the click also
    // fails if no form appeared.
    bool readOnly = false;
    WhenFormShows([&readOnly](CategoryForm& form) {
      readOnly = form.windowTitle() == CategoryForm::kViewTitle && form.nameEntry()->isReadOnly();
      form.cancelButton()->click();
    });
    button->click();
    QVERIFY(readOnly);
  }
  QVERIFY(dialogs.Shown().empty());
  QCOMPARE(browser->model().rowOf(zorv::tokens::kNoCategoryId), 0);
}

void CategoryBrowserTest::deleteRemovesTheRowAfterConfirmation() {
  library_->AddCategory("Alpha", 0, 0xFFFFFF);
  const std::int32_t beta = library_->AddCategory("Beta", 0, 0xFFFFFF);
  auto browser = makeBrowser(CategoryBrowseMode::Browse);
  browser->setCurrentRow(browser->model().rowOf(beta));
  zorv::windows::ScriptedDialogs dialogs;
  // The answer is queued before the key press because the confirmation is asked and answered while
  // the key is being handled.
  dialogs.Script().AnswerNextMessage(zorv::windows::MessageAnswer::Yes);
  QTest::keyClick(browser->list(), Qt::Key_Delete);
  QCOMPARE(dialogs.Shown().size(), std::size_t{1});
  QCOMPARE(names(*browser), (QStringList{"-- no category --", "Alpha"}));
  // "Beta" was row 2 of three. With two rows left that position is gone, so the highlight falls
  // back to row 1.
  QCOMPARE(browser->currentRow(), 1);  // the row that took its place, or the last
  QVERIFY(!store_->FindCategory(beta).has_value());
}

void CategoryBrowserTest::headerClickSortsAndLetterSearches() {
  const std::int32_t alpha = library_->AddCategory("Alpha", 0, 0xFFFFFF, 1);
  library_->AddCategory("beta", 0, 0xFFFFFF);
  library_->AddCategory("Gamma", 0, 0xFFFFFF);
  auto browser = makeBrowser(CategoryBrowseMode::Browse);
  QHeaderView* header = browser->list()->horizontalHeader();
  // Clicks three pixels inside the left edge of the heading, at half its height.
  const auto clickHeading = [header](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 3, header->height() / 2));
  };
  const QStringList standard{"-- no category --", "Alpha", "beta", "Gamma"};
  QCOMPARE(names(*browser), standard);
  browser->setCurrentRow(browser->model().rowOf(alpha));
  struct Sort {
    int column;
    QStringList order;
  };
  // The steps build on each other: a new column sorts ascending, the same column again sorts
  // descending, and a third time drops the sort. Alpha alone has the flag set, so sorting column 0
  // puts it last.
  const Sort sorts[] = {
      {0, {"-- no category --", "beta", "Gamma", "Alpha"}},  // by the flag, then by name
      {1, standard},
      {1, {"Gamma", "beta", "Alpha", "-- no category --"}},
      {1, standard},  // the third click returns to the store's order
  };
  bool first = true;
  for (const Sort& sort : sorts) {
    // A real click for the first; the others call the same handler, since
    // quick clicks in a row would count as double-clicks.
    if (first) {
      clickHeading(sort.column);
      first = false;
    } else {
      browser->sortByColumn(sort.column);
    }
    QCOMPARE(names(*browser), sort.order);
    // The highlight stays on Alpha through each sort, although its row goes 3, 1, 2, 1.
    QCOMPARE(browser->model().row(browser->currentRow()).category.sysId, alpha);
  }

  // A letter moves to the first name that begins with it, letter case
  // ignored; one that begins no name leaves the highlight.
  struct Case {
    char typed;
    int row;
  };
  // Order matters here, since each case starts from the highlight the one before left: 'q' expects
  // row 2 because 'B' went there. Each letter also searches afresh, so 'B' right after 'g' finds
  // "beta" and does not look for "gB".
  const Case cases[] = {{.typed = 'g', .row = 3},
                        {.typed = 'B', .row = 2},
                        {.typed = 'q', .row = 2},
                        {.typed = '-', .row = 0},
                        {.typed = 'a', .row = 1}};
  for (const Case& c : cases) {
    QTest::keyClick(browser->list(), c.typed);
    QCOMPARE(browser->currentRow(), c.row);
  }
}

void CategoryBrowserTest::placementIsReadButNeverWritten() {
  zorv::platform::IniFile placement(library_->Path() + "/Zorv.ini");
  placement.Write("Brw:Categories", "Maximize", "No");
  placement.WriteInt("Brw:Categories", "XPos", 30);
  placement.WriteInt("Brw:Categories", "YPos", 40);
  {
    // Built directly because makeBrowser passes no placement file.
    CategoryBrowser browser(*store_, theme_, defaults_, &placement, CategoryBrowseMode::Browse);
    browser.Open();
    QCOMPARE(browser.pos(), QPoint(30, 40));
    // Moves the window off the stored position, so that a write on closing would replace 30 with
    // 200.
    browser.move(200, 220);
    browser.closeButton()->click();
    QCOMPARE(browser.result(), int(QDialog::Rejected));
  }
  // Checked after the block ends, so a write made by the destructor would be caught as well as one
  // made on closing. Width was not in the file before, so finding it would also prove a write.
  QCOMPARE(placement.ReadInt("Brw:Categories", "XPos"), 30);
  QVERIFY(!placement.HasKey("Brw:Categories", "Width"));
}

// Supplies main() with the QApplication that the widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(CategoryBrowserTest)
#include "CategoryBrowserTest.moc"
