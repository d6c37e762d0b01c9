// The category form: titles and the read-only view, the colour buttons and
// their dialogs, "Display alone", saving through the store, Ctrl+H, the name
// menu, the delete confirmation and the form's placement.

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "common/Messages.h"
#include "platform/IniFile.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "tokens/TokenStore.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/theme/FrameBox.h"
#include "windows/kit/theme/Theme.h"
#include "windows/kit/theme/ThemedCheckBox.h"
#include "windows/tests/CategoryTestStore.h"
#include "windows/tokens/CategoryForm.h"

using zorv::tokens::CategoryRecord;
using zorv::windows::CategoryForm;
using zorv::windows::CategoryRequest;
using zorv::windows::DialogKind;
using zorv::windows::MessageAnswer;
using zorv::windows::ScriptedDialogs;

// Drives the category form over a real token store in a temporary directory and checks what ends
// up on the form and in the store. A test first fetches or primes a record in the store, then
// builds the form, which works on that current record, and uses its buttons and entry as a user
// would. Message and colour dialogs are answered by a ScriptedDialogs object, which also records
// what was shown. The last saved category is static state of the form, so init clears it along
// with the fixture's own members before a test runs.
class CategoryFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void titleAndEditabilityFollowTheRequest();
  void insertStartsBlackOnWhiteAndSavesToBothTables();
  void emptyOrBlankNameIsRefused();
  void colourDialogsSetOrResetTheColours();
  void changeRewritesTheCategoryAndDisplayAloneToggles();
  void ctrlHRestoresFromTheLastSavedCategory();
  void nameMenuActsOnTheWholeField();
  void deleteAsksAndRespectsTheTokens();
  void placementIsSavedUnderItsSection();

 private:
  // The store must already hold a fetched or primed category, because the form is given no id and
  // takes the store's current record.
  std::unique_ptr<CategoryForm> makeForm(CategoryRequest request);

  // Owns the store and the message sink that the two raw pointers below point into. Those pointers
  // dangle between cleanup and the next init.
  std::unique_ptr<CategoryTestStore> library_;
  zorv::tokens::TokenStore* store_ = nullptr;
  zorv::RecordingMessageSink* messages_ = nullptr;
  // Lent to the form as a raw pointer. The forms are locals of the tests, so they are gone before
  // init replaces this file object.
  std::unique_ptr<zorv::platform::IniFile> placement_;
  zorv::settings::ThemeRecord theme_;
  zorv::settings::SystemDefaults defaults_;
};

void CategoryFormTest::init() {
  library_ = std::make_unique<CategoryTestStore>();
  // A failed check returns from init at once and leaves the pointers below unset. Qt Test then
  // does not run the test function, so they are not used.
  QVERIFY(library_->opened);
  store_ = &library_->store;
  messages_ = &library_->messages;
  // The placement file lies in the store's own temporary directory, so a position saved by one
  // test cannot move the form of the next.
  const std::string path = library_->Path();
  placement_ = std::make_unique<zorv::platform::IniFile>(path + "/Zorv.ini");
  // Qt Test uses one object for all the test slots, so the theme and the defaults are emptied here
  // and do not carry values over.
  theme_ = {};
  theme_.id = 1;
  theme_.bg = 0xE0FFFF;
  theme_.fg = 0x800000;
  theme_.border = 0x808080;
  defaults_ = {};
  // A category saved in one test would otherwise still be there in the next, where Ctrl+H or the
  // check for a failed save would meet it.
  CategoryForm::LastSaved().reset();
}

void CategoryFormTest::cleanup() {
  // The destructor closes the store first. The members then go in reverse order, so the temporary
  // directory is removed last, after its files are closed.
  library_.reset();
}

std::unique_ptr<CategoryForm> CategoryFormTest::makeForm(CategoryRequest request) {
  auto form = std::make_unique<CategoryForm>(*store_, theme_, defaults_, placement_.get(), request);
  // Open returns while the form is on show, which lets the caller click its controls.
  // CategoryForm::Perform instead returns the outcome of a whole request.
  form->Open();
  return form;
}

void CategoryFormTest::titleAndEditabilityFollowTheRequest() {
  const std::int32_t work = library_->AddCategory("Work", 0x0000FF, 0x00FF00);
  struct Case {
    std::int32_t sysId;
    CategoryRequest request;
    const char* title;
    bool editable;
  };
  // The last two cases ask for a change and a deletion of the no-category entry. Both must fall
  // back to the view title and a locked form, whatever was requested.
  const Case cases[] = {
      {.sysId = work,
       .request = CategoryRequest::Change,
       .title = CategoryForm::kChangeTitle,
       .editable = true},
      {.sysId = work,
       .request = CategoryRequest::View,
       .title = CategoryForm::kViewTitle,
       .editable = false},
      {.sysId = zorv::tokens::kNoCategoryId,
       .request = CategoryRequest::Change,
       .title = CategoryForm::kViewTitle,
       .editable = false},
      {.sysId = zorv::tokens::kNoCategoryId,
       .request = CategoryRequest::Delete,
       .title = CategoryForm::kViewTitle,
       .editable = false},
  };
  for (const Case& c : cases) {
    // Makes the case's category the current one, which is how the form learns what to show.
    QVERIFY(store_->FetchCategoryById(c.sysId));
    auto form = makeForm(c.request);
    QCOMPARE(form->windowTitle(), QString(c.title));
    // The window is wide enough for its title.
    QVERIFY(form->width() > QFontMetrics(QApplication::font("QWorkspaceTitleBar"))
                                .horizontalAdvance(form->windowTitle()));
    QCOMPARE(form->nameEntry()->isReadOnly(), !c.editable);
    // These follow the request together. Cancel is left out and checked below, since it has to
    // work in a read-only form too.
    const QWidget* controls[] = {form->nameEntry(), form->foregroundButton(),
                                 form->backgroundButton(), form->aloneCheck(), form->okButton()};
    for (const QWidget* control : controls) {
      QCOMPARE(control->isEnabled(), c.editable);
    }
    QVERIFY(form->cancelButton()->isEnabled());
  }
  // "-- no category --" is never deleted, not even without the form.
  ScriptedDialogs dialogs;
  // With Yes waiting, a confirmation that did come up would be accepted, and the entry would be at
  // stake. The empty list of dialogs below shows that nothing was asked.
  dialogs.Script().AnswerNextMessage(MessageAnswer::Yes);
  QVERIFY(store_->FetchCategoryById(zorv::tokens::kNoCategoryId));
  // If Perform puts a form up and waits for it, this runs in that form's event loop and cancels
  // it, so the call can return instead of hanging the test.
  QTimer::singleShot(0, [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* form = qobject_cast<CategoryForm*>(widget); form != nullptr && form->isVisible()) {
        form->cancelButton()->click();
      }
    }
  });
  // The null pointer is the placement file, so Perform has to manage without one.
  QVERIFY(!CategoryForm::Perform(*store_, theme_, defaults_, nullptr, CategoryRequest::Delete));
  QVERIFY(dialogs.Shown().empty());
  QVERIFY(store_->FindCategory(zorv::tokens::kNoCategoryId).has_value());
}

void CategoryFormTest::insertStartsBlackOnWhiteAndSavesToBothTables() {
  // Sets up a new current record for the insert. In a new store its id is 2, the id looked up
  // after OK.
  QVERIFY(store_->PrimeCategory());
  store_->CurrentCategory().foreColor = 0x123456;  // overruled by the insert
  auto form = makeForm(CategoryRequest::Insert);
  QCOMPARE(form->windowTitle(), QString(CategoryForm::kInsertTitle));
  QCOMPARE(form->record().foreColor, zorv::kBlack);
  QCOMPARE(form->record().backColor, zorv::kWhite);
  // The buttons publish the colour they show as a property, so the test can compare the number
  // itself without reading pixels.
  QCOMPARE(form->foregroundButton()->property("faceColour").toInt(), zorv::kBlack);
  QCOMPARE(form->backgroundButton()->property("faceColour").toInt(), zorv::kWhite);
  QCOMPARE(form->sample()->text(), QString("Color  test"));
  QCOMPARE(form->sampleBox()->fillColour(), QColor(Qt::white));

  // The entry keeps 25 characters.
  QTest::keyClicks(form->nameEntry(), "Geometry and trigonometry!");
  form->okButton()->click();
  QCOMPARE(form->result(), int(QDialog::Accepted));
  // Id 2 is the first one given out here, since the store starts with the no-category entry alone.
  const auto saved = store_->FindCategory(2);
  QVERIFY(saved.has_value());
  // The typed text has 26 characters: 8 + 1 + 3 + 1 + 12 makes 25, and the exclamation mark is the
  // 26th, which the entry drops.
  QCOMPARE(saved->decription, std::string("Geometry and trigonometry"));
  QCOMPARE(saved->backColor, zorv::kWhite);
  QCOMPARE(saved->categoryType, zorv::tokens::kListedCategoryType);
  QVERIFY(CategoryForm::LastSaved().has_value());
  QCOMPARE(CategoryForm::LastSaved()->decription, saved->decription);

  // The disk copy is there at the next start.
  store_->Close();
  // Reopens with other colours for the no-category entry than the fixture used. Category 2 can now
  // come from nowhere but the files.
  QVERIFY(store_->OpenTokenStore(library_->Path(), 0, 0xFFFFFF, *messages_));
  QVERIFY(store_->FindCategory(2).has_value());
}

void CategoryFormTest::colourDialogsSetOrResetTheColours() {
  QVERIFY(store_->FetchCategoryById(library_->AddCategory("Paint", 0x0000FF, 0x00FF00)));
  auto form = makeForm(CategoryRequest::Change);
  ScriptedDialogs dialogs;
  struct Case {
    bool foreground;
    std::optional<zorv::Colour> answer;
    zorv::Colour fore;
    zorv::Colour back;
  };
  // The cases build on each other. Each row gives both colours after its own click, so the second
  // still expects the 0x112233 chosen in the first, and a cancelled foreground keeps the 0x445566
  // behind it.
  const Case cases[] = {
      {.foreground = true, .answer = 0x112233, .fore = 0x112233, .back = 0x00FF00},
      {.foreground = false, .answer = 0x445566, .fore = 0x112233, .back = 0x445566},
      // Cancel: black, then white.
      {.foreground = true, .answer = std::nullopt, .fore = zorv::kBlack, .back = 0x445566},
      {.foreground = false, .answer = std::nullopt, .fore = zorv::kBlack, .back = zorv::kWhite},
  };
  for (const Case& c : cases) {
    // The answer has to be queued before the click, because the click opens the dialog and comes
    // back after it has been answered.
    dialogs.Script().AnswerNextColour(c.answer);
    (c.foreground ? form->foregroundButton() : form->backgroundButton())->click();
    // The list keeps growing through the loop, so the newest dialog is the last entry.
    QCOMPARE(dialogs.Shown().back().kind, DialogKind::Colour);
    QCOMPARE(dialogs.Shown().back().title,
             std::string(c.foreground ? "Select Foreground Color" : "Select background Color"));
    QCOMPARE(form->record().foreColor, c.fore);
    QCOMPARE(form->record().backColor, c.back);
    QCOMPARE(form->foregroundButton()->property("faceColour").toInt(), c.fore);
    QCOMPARE(form->backgroundButton()->property("faceColour").toInt(), c.back);
    // The sample has to follow at once, with both its palette and the box around it. The store's
    // number goes through ToQColor before it is compared with a Qt colour.
    QCOMPARE(form->sample()->palette().color(QPalette::Window), zorv::windows::ToQColor(c.back));
    QCOMPARE(form->sample()->palette().color(form->sample()->foregroundRole()),
             zorv::windows::ToQColor(c.fore));
    QCOMPARE(form->sampleBox()->fillColour(), zorv::windows::ToQColor(c.back));
  }
  // Alt+F opens the foreground dialog.
  dialogs.Script().AnswerNextColour(0x0000AA);
  // A shortcut is delivered to the active window, so the key press has to wait until the form is
  // active.
  form->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form.get()));
  QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
  // The shortcut may take effect a moment after the key press, so this retries instead of
  // comparing once.
  QTRY_COMPARE(form->record().foreColor, 0x0000AA);
  QCOMPARE(store_->FindCategory(2)->foreColor, 0x0000FF);  // nothing saved yet
}

void CategoryFormTest::changeRewritesTheCategoryAndDisplayAloneToggles() {
  const std::int32_t id = library_->AddCategory("Money", 0x0000FF, 0x00FF00);
  QVERIFY(store_->FetchCategoryById(id));
  auto form = makeForm(CategoryRequest::Change);
  QVERIFY(!form->aloneCheck()->showsOnIcon());
  // The check box writes into the form's record on the click, before OK. The stored copy is
  // checked further down.
  form->aloneCheck()->click();
  QVERIFY(form->aloneCheck()->showsOnIcon());
  QCOMPARE(form->record().hidden, std::uint8_t{1});
  form->nameEntry()->setText("Finance");
  form->okButton()->click();
  // Kept as a copy, so that the whole record can be compared after the cancelled edit and not just
  // the two fields touched there.
  const CategoryRecord saved = *store_->FindCategory(id);
  QCOMPARE(saved.decription, std::string("Finance"));
  QCOMPARE(saved.hidden, std::uint8_t{1});
  QCOMPARE(saved.foreColor, 0x0000FF);

  // Cancel leaves the store alone.
  QVERIFY(store_->FetchCategoryById(id));
  auto second = makeForm(CategoryRequest::Change);
  second->nameEntry()->setText("Other");
  second->aloneCheck()->click();
  second->cancelButton()->click();
  QCOMPARE(*store_->FindCategory(id), saved);

  // A store error is reported and leaves the form open with the input.
  QVERIFY(store_->FetchCategoryById(id));
  auto third = makeForm(CategoryRequest::Change);
  third->nameEntry()->setText("Kept");
  ScriptedDialogs dialogs;
  // Closing the store underneath the open form is what makes the save fail.
  store_->Close();
  third->okButton()->click();
  QVERIFY(third->isVisible());
  QCOMPARE(third->nameEntry()->text(), QString("Kept"));
  QCOMPARE(dialogs.Shown().size(), std::size_t{1});
  QCOMPARE(dialogs.Shown().front().title, std::string("Category not saved"));
  // The first OK left Finance here. A failed save must not replace it, or Ctrl+H would offer a
  // category that was never stored.
  QVERIFY(!CategoryForm::LastSaved().has_value() ||
          CategoryForm::LastSaved()->decription != "Kept");
  third->reject();
}

void CategoryFormTest::emptyOrBlankNameIsRefused() {
  const std::int32_t id = library_->AddCategory("Money", 0x0000FF, 0x00FF00);
  // Runs four cases: an insert and a change, each with an empty name and with one of three spaces.
  for (CategoryRequest request : {CategoryRequest::Insert, CategoryRequest::Change}) {
    for (const char* name : {"", "   "}) {
      if (request == CategoryRequest::Insert)
        QVERIFY(store_->PrimeCategory());
      else
        QVERIFY(store_->FetchCategoryById(id));
      auto form = makeForm(request);
      form->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(form.get()));
      // Moves the focus away from the name first. That it is back there after OK then proves that
      // the refusal put it there.
      form->aloneCheck()->setFocus();
      form->nameEntry()->setText(name);
      // A new object for this round starts with an empty record, so the count of one below covers
      // this click alone.
      ScriptedDialogs dialogs;
      form->okButton()->click();
      QVERIFY(form->isVisible());
      QCOMPARE(form->nameEntry()->text(), QString(name));
      QCOMPARE(form->nameEntry()->hasFocus(), true);
      QCOMPARE(dialogs.Shown().size(), std::size_t{1});
      QCOMPARE(dialogs.Shown().front().title, std::string("Category not saved"));
      QCOMPARE(dialogs.Shown().front().text, std::string("A category needs a name."));
      form->reject();
      // The insert was given up, so the primed record is released before the next round primes or
      // fetches another.
      if (request == CategoryRequest::Insert)
        store_->ReleasePrimedCategory();
    }
  }
  QCOMPARE(store_->FindCategory(id)->decription, std::string("Money"));
}

void CategoryFormTest::ctrlHRestoresFromTheLastSavedCategory() {
  // Set directly instead of through a save. Its values differ from the category's own in name,
  // colours and flag, so a restored value cannot be mistaken for the old one.
  CategoryForm::LastSaved() = CategoryRecord{.sysId = 5,
                                             .categoryType = 7,
                                             .decription = "Saved",
                                             .foreColor = 0x111111,
                                             .backColor = 0x222222,
                                             .hidden = 1};
  QVERIFY(store_->FetchCategoryById(library_->AddCategory("Now", 0x0000FF, 0x00FF00)));
  auto form = makeForm(CategoryRequest::Change);
  QTest::keyClick(form->nameEntry(), Qt::Key_H, Qt::ControlModifier);
  QCOMPARE(form->nameEntry()->text(), QString("Saved"));
  QCOMPARE(form->record().foreColor, 0x0000FF);  // only the field's value
  // Sent to the controls themselves, because Ctrl+H restores just the value that belongs to the
  // control with the key press.
  QTest::keyClick(form->foregroundButton(), Qt::Key_H, Qt::ControlModifier);
  QTest::keyClick(form->backgroundButton(), Qt::Key_H, Qt::ControlModifier);
  QTest::keyClick(form->aloneCheck(), Qt::Key_H, Qt::ControlModifier);
  QCOMPARE(form->record().foreColor, 0x111111);
  QCOMPARE(form->record().backColor, 0x222222);
  QCOMPARE(form->record().hidden, std::uint8_t{1});
  QVERIFY(form->aloneCheck()->showsOnIcon());
}

void CategoryFormTest::nameMenuActsOnTheWholeField() {
  QVERIFY(store_->FetchCategoryById(library_->AddCategory("Alpha", 0, 0xFFFFFF)));
  auto form = makeForm(CategoryRequest::Change);
  // The actions are triggered by position below, so the order checked here is what gives the
  // indexes 0, 2 and 3 their meaning.
  QMenu* menu = form->nameMenu();
  QStringList texts;
  for (QAction* action : menu->actions()) {
    texts << action->text();
  }
  QCOMPARE(texts, (QStringList{"Cut", "Copy", "Paste", "Delete", "Select All"}));
  QClipboard* clipboard = QApplication::clipboard();
  // Nothing was selected beforehand, yet the whole name has to reach the clipboard and leave the
  // entry.
  menu->actions()[0]->trigger();  // Cut
  QCOMPARE(clipboard->text(), QString("Alpha"));
  QVERIFY(form->nameEntry()->text().isEmpty());
  clipboard->setText("A name that is much too long for it");
  menu->actions()[2]->trigger();  // Paste
  // Pasting obeys the same limit as typing: the first 25 characters end in the l of long.
  QCOMPARE(form->nameEntry()->text(), QString("A name that is much too l"));
  menu->actions()[3]->trigger();  // Delete
  QVERIFY(form->nameEntry()->text().isEmpty());
}

void CategoryFormTest::deleteAsksAndRespectsTheTokens() {
  const std::int32_t used = library_->AddCategory("Used", 0, 0xFFFFFF);
  const std::int32_t unused = library_->AddCategory("Unused", 0, 0xFFFFFF);
  zorv::tokens::TokenRecord token;
  token.category = used;
  token.name = "T";
  // One token in the category is enough to make the store refuse its deletion.
  QVERIFY(store_->InsertToken(token));
  ScriptedDialogs dialogs;
  struct Case {
    std::int32_t sysId;
    MessageAnswer answer;
    bool deleted;
  };
  // The order matters: the unused category has to survive the No in the first case, since the last
  // one deletes it.
  const Case cases[] = {
      {.sysId = unused, .answer = MessageAnswer::No, .deleted = false},
      {.sysId = used, .answer = MessageAnswer::Yes, .deleted = false},
      {.sysId = unused, .answer = MessageAnswer::Yes, .deleted = true},
  };
  for (const Case& c : cases) {
    // Clearing drops the dialogs recorded in the round before, so the size of one below means one
    // question for this deletion.
    dialogs.Script().Clear();
    messages_->messages.clear();
    dialogs.Script().AnswerNextMessage(c.answer);
    // Perform is given no id. It deletes the category that is current in the store.
    QVERIFY(store_->FetchCategoryById(c.sysId));
    QCOMPARE(CategoryForm::Perform(*store_, theme_, defaults_, nullptr, CategoryRequest::Delete),
             c.deleted);
    QCOMPARE(dialogs.Shown().size(), std::size_t{1});
    QCOMPARE(dialogs.Shown()[0].title, std::string("Confirm Delete"));
    QCOMPARE(dialogs.Shown()[0].text,
             std::string("Are you sure you want to delete the highlighted record?"));
    QCOMPARE(store_->FindCategory(c.sysId).has_value(), !c.deleted);
  }
  // The refusal for the category in use came from the store.
  store_->FetchCategoryById(used);
  dialogs.Script().AnswerNextMessage(MessageAnswer::Yes);
  // The loop left the sink empty after its last round or not, depending on the store, so it is
  // cleared to count this refusal alone.
  messages_->messages.clear();
  CategoryForm::Perform(*store_, theme_, defaults_, nullptr, CategoryRequest::Delete);
  QCOMPARE(messages_->messages.size(), std::size_t{1});
  QCOMPARE(messages_->messages[0].title, std::string("Referential Integrity Delete Error"));
}

void CategoryFormTest::placementIsSavedUnderItsSection() {
  QVERIFY(store_->FetchCategoryById(library_->AddCategory("Place", 0, 0xFFFFFF)));
  {
    auto form = makeForm(CategoryRequest::Change);
    form->move(40, 60);
    form->cancelButton()->click();
  }
  // Cancel discards the input but still saves the position. The form is destroyed at the end of
  // the block above, before the file is asked.
  QVERIFY(placement_->HasKey("Frm:Categories", "XPos"));
  // No width is written, so just the place of this form is remembered and not its size.
  QVERIFY(!placement_->HasKey("Frm:Categories", "Width"));
}

QTEST_MAIN(CategoryFormTest)
#include "CategoryFormTest.moc"
