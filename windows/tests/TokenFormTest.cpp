// The token form: protected tokens are only viewed and never deleted, new
// and changed tokens are written through the store, the category follows the
// id entry and the category list, and the form's own toggles and Ctrl+H.

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "platform/IniFile.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "tokens/TokenStore.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/kit/theme/FrameBox.h"
#include "windows/kit/theme/Theme.h"
#include "windows/kit/theme/ThemedCheckBox.h"
#include "windows/tokens/CategoryBrowser.h"
#include "windows/tokens/CategoryListModel.h"
#include "windows/tokens/TokenForm.h"

using namespace zorv;
using namespace zorv::windows;

namespace {

// Colour holds red in its low byte: 0x0000FF is pure red, and 0x00FFFF is red plus green, which
// gives yellow. Read as RRGGBB the two would be blue and cyan.
constexpr Colour kUncatFg = 0x0000FF;  // red text
constexpr Colour kUncatBg = 0x00FFFF;  // on yellow

// An open store with one category ("Geometry", id 2), a user token (id 1)
// and a protected one (id 2), and a placement file, in a temporary directory.
struct StoreFixture {
  StoreFixture() : placement(dir.filePath("Zorv.ini").toStdString()) {
    // The defaults and the store below get the same pair of colours, so a test can expect one pair
    // for a token without a category.
    defaults.uncatFg = kUncatFg;
    defaults.uncatBg = kUncatBg;
    theme.id = 1;
    theme.bg = 0xF0F0F0;
    theme.fg = 0x202020;
    theme.border = 0x808080;
    theme.fontName = "Liberation Sans";
    theme.fontSize = 10;
    theme.fontStyle = 400;
    theme.ffontName = "Liberation Mono";
    theme.ffontSize = 11;
    theme.ffontStyle = 400;
    // A QVERIFY would only leave this constructor and let the test run on with a store that is not
    // open. qFatal ends the whole program instead.
    if (!store.OpenTokenStore(dir.path().toStdString(), kUncatFg, kUncatBg, messages))
      qFatal("token store did not open");
    store.PrimeCategory();
    store.CurrentCategory().decription = "Geometry";
    store.CurrentCategory().foreColor = 0x00FF00;
    store.CurrentCategory().backColor = 0x000000;
    store.InsertCategory();
    // Copied only after the insert, so that geometry.sysId is the id the category has in the
    // store. The tests compare against this copy.
    geometry = store.CurrentCategory();
    // The token ids are set by hand because the tests look the records up by number, as in
    // FindToken(1) for this one and FindToken(2) for the protected one.
    user.sysId = 1;
    user.category = geometry.sysId;
    user.name = "Area";
    user.description = "Area of a circle";
    // Stored text breaks its lines with CR LF, while the formula box shows a bare LF. The tests
    // expect one form or the other depending on which side they read.
    user.token = "Pi*[NRadius]^2\r\n{area}";
    user.leftArrow = 3;
    user.lrScroll = 1;
    store.InsertToken(user);
    standard.sysId = 2;
    standard.name = "FORMAT()";
    standard.description = "Format a value";
    standard.protectedFlag = 2;
    standard.token = "FORMAT([N], [SPicture])";
    store.InsertToken(standard);
    // LastSaved is reached through the class and outlives each form. Without this reset, a token
    // saved by an earlier test could be restored by Ctrl+H or break the checks that nothing was
    // saved.
    TokenForm::LastSaved().reset();
  }

  // The form is not passed a token; it works on the store's current one, which is therefore set
  // before the form is built. The picker stands in for the category list and captures this
  // fixture, so the fixture has to outlive the form. Tests get that by declaring the fixture
  // first.
  std::unique_ptr<TokenForm> OpenForm(const tokens::TokenRecord& token, TokenRequest request) {
    store.CurrentToken() = token;
    auto form = std::make_unique<TokenForm>(store, theme, defaults, &placement, request, nullptr);
    form->setCategoryPicker([this](QWidget*) {
      ++pickerRuns;
      return pickerAnswer;
    });
    form->Open();
    return form;
  }

  // PrimeToken prepares the new record with its id in the current token. OpenForm then assigns
  // that record to itself, so the primed id is the one the form inserts.
  std::unique_ptr<TokenForm> OpenNewForm() {
    store.PrimeToken();
    return OpenForm(store.CurrentToken(), TokenRequest::Insert);
  }

  // The directory has to stay ahead of placement, whose path is built from it during construction.
  // Members are destroyed in reverse order, so the store and the placement file go before the
  // directory is removed.
  QTemporaryDir dir;
  settings::ThemeRecord theme;
  settings::SystemDefaults defaults;
  RecordingMessageSink messages;
  tokens::TokenStore store;
  platform::IniFile placement;
  tokens::CategoryRecord geometry;
  tokens::TokenRecord user;
  tokens::TokenRecord standard;
  std::optional<tokens::CategoryRecord> pickerAnswer;
  // Counts the times the picker ran, which separates "never asked" from "asked and cancelled",
  // since both leave the category as it was.
  int pickerRuns = 0;
};

// Asks the widget for its own role instead of assuming one, so the colour read is the one that the
// widget paints its background with.
QColor BackgroundOf(const QWidget& widget) {
  return widget.palette().color(widget.backgroundRole());
}
QColor TextOf(const QWidget& widget) {
  return widget.palette().color(widget.foregroundRole());
}

// Presses Cancel on the token form that the next modal run shows.
void CancelFormSoon() {
  // The zero timer fires once an event loop runs, here the one inside the modal form. It must be
  // set before the call that shows the form, because that call does not return until the form is
  // closed.
  QTimer::singleShot(0, [] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* form = qobject_cast<TokenForm*>(window); form && form->isVisible())
        form->cancelButton()->click();
    }
  });
}

}  // namespace

// Qt Test runs each private slot as a test of its own. Each builds its own StoreFixture, so the
// order of the slots does not matter for the store; LastSaved and the clipboard are the state that
// lives on between them.
class TokenFormTest : public QObject {
  Q_OBJECT

 private slots:
  void protectedTokenOpensViewOnly() {
    // The token's protected flag outranks the request: asking for Change must end in the same view
    // as asking for View.
    for (TokenRequest request : {TokenRequest::Change, TokenRequest::View}) {
      StoreFixture fixture;
      auto form = fixture.OpenForm(fixture.standard, request);
      QCOMPARE(form->request(), TokenRequest::View);
      QCOMPARE(form->windowTitle(), QString("Zorvik token View only"));
      // The message carries the object name, so a failure in this loop tells which of the widgets
      // was still enabled.
      for (QWidget* off :
           std::initializer_list<QWidget*>{form->categoryButton(), form->okButton(),
                                           form->lrScrollCheck(), form->udScrollCheck()})
        QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
      for (QLineEdit* entry : {form->categoryIdEntry(), form->nameEntry(), form->descriptionEntry(),
                               form->leftArrowEntry()})
        QVERIFY2(entry->isReadOnly(), qPrintable(entry->objectName()));
      QVERIFY(form->formulaBox()->isReadOnly());
      QVERIFY(form->helpButton()->isEnabled());
      QVERIFY(form->cancelButton()->isEnabled());
      QVERIFY(form->protectedCheck()->isVisible());
      QVERIFY(form->protectedCheck()->showsOnIcon());
      // Clicking " Protected" never changes it.
      QTest::mouseClick(form->protectedCheck(), Qt::LeftButton);
      // The checked state and the drawn icon are tested separately, since a click could alter one
      // and leave the other.
      QVERIFY(form->protectedCheck()->isChecked());
      QVERIFY(form->protectedCheck()->showsOnIcon());
      QCOMPARE(form->protectedCheck()->toolTip(),
               QString("Protected tokens can \nnot be changed. Only\noriginal Zorvik tokens \n"
                       "are protected."));
      // Ctrl+H does nothing in a view either.
      TokenForm::LastSaved() = fixture.user;
      // LastSaved was filled with the user token first. With nothing to restore, the key would
      // have no effect in an editable form either and the check would prove nothing; a wrong
      // restore would show "Area" here.
      QTest::keyClick(form->nameEntry(), Qt::Key_H, Qt::ControlModifier);
      QCOMPARE(form->nameEntry()->text(), QString("FORMAT()"));
      form->reject();
    }
  }

  void performedFormsThatAreCancelled() {
    // A view never completes, even when closed by OK's absence of effect;
    // a cancelled insert gives its id back.
    StoreFixture fixture;
    // Perform builds and runs its own form, so the test has no pointer to it and the Cancel click
    // has to be arranged beforehand.
    CancelFormSoon();
    fixture.store.CurrentToken() = fixture.standard;
    QVERIFY(!TokenForm::Perform(fixture.store, fixture.theme, fixture.defaults, &fixture.placement,
                                TokenRequest::Change));
    // The whole record is compared, so a change to any compared field of the protected token would
    // be noticed, not just its removal.
    QCOMPARE(fixture.store.FindToken(2), std::optional(fixture.standard));

    fixture.store.PrimeToken();
    // Kept to compare with the id primed after the cancel. Getting the same number again shows
    // that the abandoned insert left no gap in the ids.
    const std::int32_t primed = fixture.store.CurrentToken().sysId;
    CancelFormSoon();
    QVERIFY(!TokenForm::Perform(fixture.store, fixture.theme, fixture.defaults, &fixture.placement,
                                TokenRequest::Insert));
    QVERIFY(!fixture.store.FindToken(primed).has_value());
    fixture.store.PrimeToken();
    QCOMPARE(fixture.store.CurrentToken().sysId, primed);
  }

  // Every case ends in one dialog: a protected token gets a refusal with just an OK button, a user
  // token gets a Yes/No question. Perform returns true only for the case that really deletes.
  void deleteRequests() {
    struct Case {
      const char* what;
      std::uint8_t protectedFlag;
      std::optional<MessageAnswer> answer;  // none: no confirmation asked
      bool deleted;
    };
    const Case cases[] = {
        {.what = "protected 1", .protectedFlag = 1, .answer = std::nullopt, .deleted = false},
        {.what = "protected 2", .protectedFlag = 2, .answer = std::nullopt, .deleted = false},
        {.what = "user token, No",
         .protectedFlag = 0,
         .answer = MessageAnswer::No,
         .deleted = false},
        {.what = "user token, Yes",
         .protectedFlag = 0,
         .answer = MessageAnswer::Yes,
         .deleted = true},
    };
    // Each case starts from a fresh store, because the Yes case removes the token that the others
    // rely on.
    for (const Case& c : cases) {
      StoreFixture fixture;
      // Replaces the real message boxes while it is in scope: it gives the scripted answer and
      // records what was shown, so no box waits for a user.
      ScriptedDialogs dialogs;
      tokens::TokenRecord token = fixture.user;
      token.protectedFlag = c.protectedFlag;
      // The same token is written back with the case's flag, so the cases differ in nothing but
      // flag and answer.
      fixture.store.UpdateToken(token);
      if (c.answer)
        dialogs.Script().AnswerNextMessage(*c.answer);
      const bool done = TokenForm::Perform(fixture.store, fixture.theme, fixture.defaults,
                                           &fixture.placement, TokenRequest::Delete);
      QVERIFY2(done == c.deleted, c.what);
      QVERIFY2(fixture.store.FindToken(1).has_value() != c.deleted, c.what);
      // A failed QCOMPARE returns from the test, so this also guards the front() call below, which
      // must not run on an empty list.
      QCOMPARE(dialogs.Shown().size(), std::size_t{1});
      const ShownDialog& shown = dialogs.Shown().front();
      if (c.answer) {
        QCOMPARE(shown.title, std::string("Confirm Delete"));
        QCOMPARE(shown.text,
                 std::string("Are you sure you want to delete the highlighted record?"));
        QCOMPARE(shown.buttons, MessageButtons::YesNo);
      } else {
        QCOMPARE(shown.title, std::string("This token is protected"));
        QCOMPARE(shown.text, std::string("Base level Zorvik tokens may not be deleted."));
        QCOMPARE(shown.icon, MessageIcon::Information);
        QCOMPARE(shown.buttons, MessageButtons::Ok);
      }
      // No form was opened for a delete.
      QVERIFY(!fixture.placement.HasKey("Frm:CalcTokens", "Maximize"));
    }
  }

  void newTokenSavedWithoutCategory() {
    StoreFixture fixture;
    auto form = fixture.OpenNewForm();
    QCOMPARE(form->windowTitle(), QString("Zorvik token will be added  (New)"));
    QVERIFY(!form->protectedCheck()->isVisible());
    QCOMPARE(form->leftArrowEntry()->text(), QString("0"));
    QVERIFY(!form->lrScrollCheck()->showsOnIcon());
    QVERIFY(!form->udScrollCheck()->showsOnIcon());
    QCOMPARE(form->categoryName()->text(), QString("-- no category --"));
    QCOMPARE(BackgroundOf(*form->categoryName()), ToQColor(kUncatBg));
    QCOMPARE(TextOf(*form->categoryName()), ToQColor(kUncatFg));
    QCOMPARE(form->categoryBox()->fillColour(), ToQColor(kUncatBg));
    // A new token starts at the name, not at the category id that comes first in the layout.
    QCOMPARE(form->focusWidget(), form->nameEntry());

    // Read before OK, so that the later lookup uses the id that was primed for this form.
    const std::int32_t id = fixture.store.CurrentToken().sysId;
    QTest::keyClicks(form->nameEntry(), "Half");
    QTest::keyClicks(form->descriptionEntry(), "Half of a value");
    QTest::keyClicks(form->formulaBox(), "[NValue]/2");
    // Return in the formula box has to start a new line and not press OK. The second line typed
    // next would be lost if the form closed here.
    QTest::keyClick(form->formulaBox(), Qt::Key_Return);
    QTest::keyClicks(form->formulaBox(), "{half}");
    QTest::mouseClick(form->okButton(), Qt::LeftButton);
    QCOMPARE(form->result(), int(QDialog::Accepted));
    const std::optional<tokens::TokenRecord> saved = fixture.store.FindToken(id);
    QVERIFY(saved.has_value());
    QCOMPARE(saved->category, 0);
    QCOMPARE(saved->protectedFlag, std::uint8_t{0});
    QCOMPARE(saved->name, std::string("Half"));
    // The single line break typed above comes back as CR LF, so the form converts it on the way to
    // the store.
    QCOMPARE(saved->token, std::string("[NValue]/2\r\n{half}"));
    QCOMPARE(TokenForm::LastSaved(), saved);
    // The placement is kept under the form's own section.
    QCOMPARE(fixture.placement.Read("Frm:CalcTokens", "Maximize", ""), std::string("No"));
    QVERIFY(fixture.placement.HasKey("Frm:CalcTokens", "Width"));
  }

  void changeShowsAndSavesTheToken() {
    StoreFixture fixture;
    auto form = fixture.OpenForm(fixture.user, TokenRequest::Change);
    QCOMPARE(form->windowTitle(), QString("Zorvik token will be changed  (Area of a circle)"));
    QCOMPARE(form->categoryIdEntry()->text(), QString::number(fixture.geometry.sysId));
    QCOMPARE(form->categoryName()->text(), QString("Geometry"));
    // A description the user typed is never read as markup.
    QCOMPARE(form->categoryName()->textFormat(), Qt::PlainText);
    QCOMPARE(TextOf(*form->categoryName()), ToQColor(0x00FF00));
    QCOMPARE(BackgroundOf(*form->categoryName()), ToQColor(0));
    QCOMPARE(form->categoryBox()->fillColour(), ToQColor(0));
    QCOMPARE(form->formulaBox()->toPlainText(), QString("Pi*[NRadius]^2\n{area}"));
    QCOMPARE(form->leftArrowEntry()->text(), QString("3"));
    QVERIFY(form->lrScrollCheck()->showsOnIcon());
    // Each scroll flag maps to a fixed policy, always on or always off, and never to "as needed".
    // Here lrScroll is 1 and udScroll is 0.
    QCOMPARE(form->formulaBox()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form->formulaBox()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // One click on each box reverses both flags: left-right goes from 1 to 0, up-down from 0 to 1,
    // and the scroll bars follow at once, before OK.
    QTest::mouseClick(form->lrScrollCheck(), Qt::LeftButton);
    QTest::mouseClick(form->udScrollCheck(), Qt::LeftButton);
    QCOMPARE(form->formulaBox()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(form->formulaBox()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    form->leftArrowEntry()->setText("12");
    form->okButton()->click();
    // Starts from the original record and alters just the three edited fields. The comparison thus
    // also proves that the formula went through the box and got its CR LF back.
    tokens::TokenRecord expected = fixture.user;
    expected.lrScroll = 0;
    expected.udScroll = 1;
    expected.leftArrow = 12;
    QCOMPARE(fixture.store.FindToken(1), std::optional(expected));
  }

  void cancelLeavesTheStoreAlone() {
    StoreFixture fixture;
    auto form = fixture.OpenForm(fixture.user, TokenRequest::Change);
    form->nameEntry()->setText("Changed");
    form->cancelButton()->click();
    QCOMPARE(form->result(), int(QDialog::Rejected));
    QCOMPARE(fixture.store.FindToken(1), std::optional(fixture.user));
    // An edit that was cancelled must not become the source for Ctrl+H.
    QVERIFY(!TokenForm::LastSaved().has_value());
  }

  void textsAreCutToTheirCapacities() {
    StoreFixture fixture;
    auto form = fixture.OpenNewForm();
    QCOMPARE(form->nameEntry()->maxLength(), 30);
    QCOMPARE(form->descriptionEntry()->maxLength(), 100);
    // A QPlainTextEdit has no maxLength property as a line edit has, so the form does the cutting
    // itself: of 1200 characters 999 remain.
    form->formulaBox()->setPlainText(QString(1200, 'x'));
    QCOMPARE(form->formulaBox()->toPlainText().size(), qsizetype{999});
    // Exactly at the limit of 30, so the name must arrive whole and not one character short.
    form->nameEntry()->setText(QString(30, 'n'));
    form->okButton()->click();
    const auto saved = fixture.store.FindToken(fixture.store.CurrentToken().sysId);
    QVERIFY(saved.has_value());
    QCOMPARE(saved->token, std::string(999, 'x'));
    QCOMPARE(saved->name, std::string(30, 'n'));
  }

  // The euro sign, typographic quotes and dashes are 8-bit characters: they
  // reach the store as their bytes and show again as they were typed.
  void windows1252TextSurvivesTheStore() {
    StoreFixture fixture;
    auto form = fixture.OpenNewForm();
    const QString name = QChar(0x20AC) + QStringLiteral("uro");
    const QString description = QString::fromUtf8("\u201Cquoted\u201D \u2013 \u0161");
    const QString formula = QStringLiteral("'x") + QChar(0x20AC) + QStringLiteral("y'");
    form->nameEntry()->setText(name);
    form->descriptionEntry()->setText(description);
    form->formulaBox()->setPlainText(formula);
    form->okButton()->click();
    const auto saved = fixture.store.FindToken(fixture.store.CurrentToken().sysId);
    QVERIFY(saved.has_value());
    // In Windows-1252 the euro sign is the single byte 0x80. A hex escape takes in every hex digit
    // that follows, so these literals work because the next character (u, q, a space or y) is not
    // one; a letter from a to f would need the string split.
    QCOMPARE(saved->name, std::string("\x80uro"));
    QCOMPARE(saved->description, std::string("\x93quoted\x94 \x96 \x9A"));
    QCOMPARE(saved->token, std::string("'x\x80y'"));
    // Opened from the record read back, not from the typed strings, so this covers the way from
    // bytes to text as well.
    auto shown = fixture.OpenForm(*saved, TokenRequest::Change);
    QCOMPARE(shown->nameEntry()->text(), name);
    QCOMPARE(shown->descriptionEntry()->text(), description);
    QCOMPARE(shown->formulaBox()->toPlainText(), formula);
  }

  void helpNamesThePlaceholderTypeLetters() {
    StoreFixture fixture;
    auto form = fixture.OpenNewForm();
    ScriptedDialogs dialogs;
    // findChild matches the object name, so this button must keep "?Help" as its name. A miss
    // would return null and crash the test.
    form->findChild<QToolButton*>("?Help")->click();
    QCOMPARE(dialogs.Shown().size(), std::size_t{1});
    const std::string& text = dialogs.Shown().front().text;
    for (const char* letter : {"[S...]", "[N...]", "[I...]", "[A...]"})
      QVERIFY2(text.find(letter) != std::string::npos, letter);
    QVERIFY(text.find("[D...]") == std::string::npos);
  }

  void unknownCategoryIdOpensTheCategoryList() {
    StoreFixture fixture;
    auto form = fixture.OpenNewForm();
    QLineEdit* id = form->categoryIdEntry();
    // 0 and a known id ask nothing.
    for (const QString& text : {QString("0"), QString::number(fixture.geometry.sysId)}) {
      id->setText(text);
      QTest::keyClick(id, Qt::Key_Return);
    }
    QCOMPARE(fixture.pickerRuns, 0);
    QCOMPARE(form->categoryName()->text(), QString("Geometry"));

    // Cancelled: the form stays open with the focus on the id.
    id->setText("77");
    form->nameEntry()->setFocus();
    id->setFocus();
    QTest::keyClick(id, Qt::Key_Return);
    QCOMPARE(fixture.pickerRuns, 1);
    QVERIFY(form->isVisible());
    // The form's focusWidget() reports its focus child even while the window is inactive, so no
    // activation is needed yet.
    QCOMPARE(form->focusWidget(), id);
    // The name box shows what the id stands for, not the old category.
    QCOMPARE(form->categoryName()->text(), QString("-- no category --"));
    // OK does not save an unknown category either.
    form->okButton()->click();
    // OK runs the same check as Return and asks a second time. With the picker still answering
    // nothing, the save is given up.
    QCOMPARE(fixture.pickerRuns, 2);
    QVERIFY(form->isVisible());

    // Chosen: the id becomes the chosen category's.
    fixture.pickerAnswer = fixture.geometry;
    // The third run, and the first one with an answer: 77 is replaced by the id of Geometry in
    // both the entry and the record.
    QTest::keyClick(id, Qt::Key_Return);
    QCOMPARE(id->text(), QString::number(fixture.geometry.sysId));
    QCOMPARE(form->categoryName()->text(), QString("Geometry"));
    QCOMPARE(form->record().category, fixture.geometry.sysId);

    // Leaving the id for the next field accepts it too; leaving it for
    // Cancel does not.
    form->activateWindow();
    // QApplication::focusWidget() is null unless a window of the program is active, and leaving a
    // field is noticed through real focus changes, so the test waits here.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    fixture.pickerAnswer.reset();
    id->setFocus();
    id->setText("88");
    QTest::keyClick(id, Qt::Key_Tab);
    // Four runs so far: Return cancelled, OK cancelled, Return with a choice, and now Tab. The
    // cancelled choice brings the focus back to the id.
    QCOMPARE(fixture.pickerRuns, 4);
    QCOMPARE(QApplication::focusWidget(), id);
    id->setText("89");
    form->cancelButton()->setFocus(Qt::MouseFocusReason);
    // The count stays at four although 89 is unknown, so a user can always get to Cancel without
    // first choosing a category.
    QCOMPARE(fixture.pickerRuns, 4);
  }

  void categoryButtonPicksACategory() {
    StoreFixture fixture;
    auto form = fixture.OpenForm(fixture.user, TokenRequest::Change);
    QCOMPARE(form->categoryButton()->toolTip(), QString("Select category"));
    form->nameEntry()->setText("Typed first");
    // "No category" is a record the store can find, with an id of its own that shows as -7.
    // Choosing it is an answer, unlike an empty pickerAnswer.
    fixture.pickerAnswer = fixture.store.FindCategory(tokens::kNoCategoryId);
    form->categoryButton()->click();
    QCOMPARE(fixture.pickerRuns, 1);
    QCOMPARE(form->categoryIdEntry()->text(), QString("-7"));
    QCOMPARE(form->categoryName()->text(), QString("-- no category --"));
    QCOMPARE(BackgroundOf(*form->categoryName()), ToQColor(kUncatBg));
    // A cancelled choice keeps the category.
    fixture.pickerAnswer.reset();
    form->categoryButton()->click();
    QCOMPARE(form->categoryIdEntry()->text(), QString("-7"));
    // Typed values survive the trip to the category list.
    QCOMPARE(form->nameEntry()->text(), QString("Typed first"));
  }

  void categoryButtonRunsTheCategoryBrowser() {
    StoreFixture fixture;
    fixture.store.CurrentToken() = fixture.user;
    TokenForm form(fixture.store, fixture.theme, fixture.defaults, &fixture.placement,
                   TokenRequest::Change);
    form.Open();
    struct Case {
      const char* pick;  // nullptr: close the list
      QString shown;
    };
    // The order matters. The token starts in Geometry, so the first pick is a real change; closing
    // the list must then keep that change, and the last pick goes back.
    for (const Case& c : {Case{"-- no category --", "-- no category --"},
                          Case{nullptr, "-- no category --"}, Case{"Geometry", "Geometry"}}) {
      bool browserSeen = false;
      // Set before the click, since the click does not return until the list is closed. For the
      // same reason the lambda can capture the loop's locals by reference.
      QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
          auto* browser = qobject_cast<CategoryBrowser*>(window);
          if (browser == nullptr || !browser->isVisible())
            continue;
          browserSeen = true;
          QCOMPARE(browser->mode(), CategoryBrowseMode::Select);
          if (c.pick == nullptr) {
            browser->closeButton()->click();
            return;
          }
          // The row is found by its shown text, so the test does not depend on how the list is
          // sorted.
          for (int row = 0; row < browser->model().rowCount(); ++row) {
            if (browser->model().index(row, 1).data().toString() == QLatin1String(c.pick))
              browser->setCurrentRow(row);
          }
          browser->selectHighlighted();
        }
      });
      form.categoryButton()->click();
      // Without this, the case that closes the list would pass even if no list had opened, because
      // the name does not change in it.
      QVERIFY(browserSeen);
      QCOMPARE(form.categoryName()->text(), c.shown);
    }
    QCOMPARE(form.record().category, fixture.geometry.sysId);
    form.reject();
  }

  void fixedPitchChangesOnlyTheFormulaFont() {
    StoreFixture fixture;
    {
      auto form = fixture.OpenForm(fixture.user, TokenRequest::Change);
      const QFont nameFont = form->nameEntry()->font();
      QCOMPARE(form->formulaBox()->font().family(), QString("Liberation Sans"));
      QTest::mouseClick(form->fixedPitchCheck(), Qt::LeftButton);
      QVERIFY(form->fixedPitch());
      QVERIFY(form->fixedPitchCheck()->showsOnIcon());
      QCOMPARE(form->formulaBox()->font().family(), QString("Liberation Mono"));
      QCOMPARE(form->nameEntry()->font(), nameFont);
      form->okButton()->click();
      // The fixed pitch choice is not part of the token: the saved record equals the original one.
      QCOMPARE(fixture.store.FindToken(1), std::optional(fixture.user));
    }
    // Nor is it carried over to the next form, which starts with the theme's normal font again.
    auto again = fixture.OpenForm(fixture.user, TokenRequest::Change);
    QVERIFY(!again->fixedPitch());
    QCOMPARE(again->formulaBox()->font().family(), QString("Liberation Sans"));
  }

  void ctrlHRestoresFromTheLastSavedToken() {
    StoreFixture fixture;
    {
      auto form = fixture.OpenForm(fixture.user, TokenRequest::Change);
      // Saving without any edit is enough to fill LastSaved, which the new form below restores
      // from.
      form->okButton()->click();
    }
    auto form = fixture.OpenNewForm();
    struct Field {
      QWidget* widget;
      std::function<QString()> value;
      QString expected;
    };
    // The category row sends the key to the id entry but reads the name, so it covers the refresh
    // of the name as well. The check box row turns true into "1" to fit the text column.
    const Field fields[] = {
        {form->nameEntry(), [&] { return form->nameEntry()->text(); }, "Area"},
        {form->descriptionEntry(), [&] { return form->descriptionEntry()->text(); },
         "Area of a circle"},
        {form->leftArrowEntry(), [&] { return form->leftArrowEntry()->text(); }, "3"},
        {form->categoryIdEntry(), [&] { return form->categoryName()->text(); }, "Geometry"},
        {form->formulaBox(), [&] { return form->formulaBox()->toPlainText(); },
         "Pi*[NRadius]^2\n{area}"},
        {form->lrScrollCheck(),
         [&] { return QString::number(form->lrScrollCheck()->showsOnIcon()); }, "1"},
    };
    for (const Field& field : fields) {
      QTest::keyClick(field.widget, Qt::Key_H, Qt::ControlModifier);
      QCOMPARE(field.value(), field.expected);
    }
    // Checked again after the whole loop, so a later restore must not have disturbed an earlier
    // field.
    QCOMPARE(form->descriptionEntry()->text(), QString("Area of a circle"));
    QVERIFY(!form->udScrollCheck()->showsOnIcon());
    QVERIFY(!form->protectedCheck()->isChecked());
  }

  void fieldMenu() {
    StoreFixture fixture;
    auto form = fixture.OpenForm(fixture.user, TokenRequest::Change);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Asks for a new menu on each call and owns it, then triggers the entry by its text. The list
    // of entries is compared every time, so it must be the same for both kinds of field.
    auto run = [&](QLineEdit* field, const char* item) {
      std::unique_ptr<QMenu> menu(form->fieldMenu(field));
      QStringList items;
      for (QAction* action : menu->actions())
        items << action->text();
      QCOMPARE(items, QStringList({"Cut", "Copy", "Paste", "Delete", "Select All"}));
      for (QAction* action : menu->actions()) {
        if (action->text() == QLatin1String(item))
          action->trigger();
      }
    };
    QLineEdit* name = form->nameEntry();
    // Just the first letter is selected, so copying "A" would show that the menu follows the
    // selection instead of taking the whole field.
    name->setSelection(0, 1);
    run(name, "Copy");
    QCOMPARE(clipboard->text(), QString("Area"));  // the whole value
    run(name, "Cut");
    QCOMPARE(name->text(), QString());
    clipboard->setText("Volume");
    run(name, "Paste");
    QCOMPARE(name->text(), QString("Volume"));
    run(name, "Select All");
    QCOMPARE(name->selectedText(), QString("Volume"));
    run(name, "Delete");
    QCOMPARE(name->text(), QString());

    QLineEdit* leftArrow = form->leftArrowEntry();
    // A paste that does not fit the number field gives 0. It neither keeps the earlier 42 nor cuts
    // 1234 down to its first digits.
    for (auto [pasted, shown] : {std::pair{"42", "42"}, {"abc", "0"}, {"1234", "0"}}) {
      clipboard->setText(pasted);
      run(leftArrow, "Paste");
      QCOMPARE(leftArrow->text(), QString(shown));
    }
    // Copy takes the number and not the typed characters: "007" gives 7 and an empty field gives
    // 0.
    for (auto [typed, copied] : {std::pair{"7", "7"}, {"007", "7"}, {"", "0"}}) {
      leftArrow->setText(typed);
      run(leftArrow, "Copy");
      QCOMPARE(clipboard->text(), QString(copied));
    }
    // Cut puts the number on the clipboard, 12 for "012", but leaves the field empty rather than
    // at 0.
    leftArrow->setText("012");
    run(leftArrow, "Cut");
    QCOMPARE(clipboard->text(), QString("12"));
    QCOMPARE(leftArrow->text(), QString());
  }

  void storeErrorKeepsTheFormOpen() {
    StoreFixture fixture;
    ScriptedDialogs dialogs;
    auto form = fixture.OpenNewForm();
    form->nameEntry()->setText("Kept");
    // Closing the store under the open form makes the write on OK fail.
    fixture.store.Close();
    form->okButton()->click();
    QVERIFY(form->isVisible());
    QCOMPARE(form->nameEntry()->text(), QString("Kept"));
    QCOMPARE(dialogs.Shown().size(), std::size_t{1});
    QCOMPARE(dialogs.Shown().front().title, std::string("Token not saved"));
    // LastSaved is set by a write that succeeded, not by the attempt.
    QVERIFY(!TokenForm::LastSaved().has_value());
    form->reject();
  }

  void tabOrderFollowsTheLayout() {
    StoreFixture fixture;
    auto form = fixture.OpenForm(fixture.standard, TokenRequest::View);
    // OK and the two scroll boxes are absent because the view disables them. The protected token
    // is used so that its check box is visible and takes its place in the order.
    const std::vector<QWidget*> expected{
        form->categoryIdEntry(), form->nameEntry(),        form->protectedCheck(),
        form->leftArrowEntry(),  form->descriptionEntry(), form->formulaBox(),
        form->fixedPitchCheck(), form->helpButton(),       form->cancelButton()};
    // From the id entry on (the view disables the category button).
    QWidget* widget = form->categoryIdEntry();
    for (QWidget* next : expected) {
      QCOMPARE(widget, next);
      // Steps over the widgets Tab would skip: disabled, without a focus policy, or hidden in the
      // form. The focus chain is a ring, so the step after the last entry comes round again
      // instead of reaching null.
      do
        widget = widget->nextInFocusChain();
      while (!widget->isEnabled() || widget->focusPolicy() == Qt::NoFocus ||
             !widget->isVisibleTo(form.get()));
    }
  }
};

// Creates the QApplication that the widgets and the clipboard need and runs the slots. The class
// with Q_OBJECT sits in this source file, so its generated moc code has to be included below.
QTEST_MAIN(TokenFormTest)
#include "TokenFormTest.moc"
