// The help style chooser and OpenInstalledFile: an installed manual is handed
// to the desktop, a missing one is named in a message box.

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "platform/IniFile.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "windows/help/HelpChooser.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/kit/dialogs/MessageBoxSink.h"
#include "windows/kit/services/OpenInstalledFile.h"

using namespace zorv;
using namespace zorv::windows;

namespace {

// Drives the help chooser and the shared dialog helpers with no user and no real document viewer.
// ChooserFixture opens a chooser over a temporary directory; the tests click its buttons, then
// look at what the recording opener was given and whether the chooser is still visible. Message
// boxes and pickers are answered and recorded by ScriptedDialogs, which has to exist before a
// click that may show one. The placement test builds its chooser by hand, because it must set the
// placement file before Open.
struct ChooserFixture {
  explicit ChooserFixture(const QString& directory)
      : chooser(theme, defaults, directory.toStdString(), opener, messages) {
    chooser.Open();
  }
  settings::ThemeRecord theme;
  settings::SystemDefaults defaults;
  RecordingDocumentOpener opener;
  MessageBoxSink messages;
  // Declared last because members are built in the order of declaration and the chooser's
  // constructor is handed the others. It is also destroyed first.
  HelpChooser chooser;
};

// A failing QVERIFY returns only from this helper: the test is marked as failed but its slot runs
// on. The file is closed, and so written out, when the QFile goes out of scope.
void WriteFile(const QString& path) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("%PDF-1.4\n");
}

}  // namespace

class HelpChooserTest : public QObject {
  Q_OBJECT

 private slots:
  void opensAtOnceWithItsButtons() {
    QTemporaryDir dir;
    ChooserFixture fixture(dir.path());
    HelpChooser& chooser = fixture.chooser;
    QVERIFY(chooser.isVisible());
    QCOMPARE(chooser.windowTitle(), QString("Select help style"));
    QCOMPARE(chooser.windowName(), std::string("Win:MainHelp"));
    QCOMPARE(chooser.xpsButton()->text(), QString("XPS Format"));
    QCOMPARE(chooser.xpsButton()->toolTip(), QString("Windows Vista supports XPS format"));
    QCOMPARE(chooser.pdfButton()->text(), QString("PDF Format"));
    QCOMPARE(chooser.pdfButton()->toolTip(),
             QString("PDF format requres a default PDF application"));
    QCOMPARE(chooser.okButton()->shortcut(), QKeySequence("Alt+O"));
    QCOMPARE(chooser.cancelButton()->shortcut(), QKeySequence("Alt+C"));
    QCOMPARE(chooser.okButton()->toolTip(), QString("Accept Operation"));
    QCOMPARE(chooser.okButton()->statusTip(), QString("Accept operation"));
    QCOMPARE(chooser.cancelButton()->toolTip(), QString("Cancel Operation"));
    QCOMPARE(chooser.cancelButton()->statusTip(), QString("Cancel Operation"));
    // XPS stands above PDF, and OK to the left of Cancel. Comparing edges leaves the exact pixels
    // free.
    QVERIFY(chooser.xpsButton()->geometry().bottom() < chooser.pdfButton()->geometry().top());
    QVERIFY(chooser.okButton()->geometry().right() < chooser.cancelButton()->geometry().left());
  }

  void withOnlyThePdfInstalled() {
    QTemporaryDir dir;
    WriteFile(dir.filePath("Zorv.Pdf"));
    // Lives outside both fixtures, so one record covers both clicks: empty after the PDF button,
    // one box after the XPS button.
    ScriptedDialogs dialogs;
    {
      ChooserFixture fixture(dir.path());
      QTest::mouseClick(fixture.chooser.pdfButton(), Qt::LeftButton);
      QCOMPARE(fixture.opener.opened,
               std::vector<std::string>{dir.filePath("Zorv.Pdf").toStdString()});
      QVERIFY(dialogs.Shown().empty());
      QVERIFY(!fixture.chooser.isVisible());
    }
    // XPS names the missing file, and the chooser closes after the message.
    ChooserFixture fixture(dir.path());
    QTest::mouseClick(fixture.chooser.xpsButton(), Qt::LeftButton);
    QVERIFY(fixture.opener.opened.empty());
    QCOMPARE(dialogs.Shown().size(), std::size_t{1});
    const ShownDialog& box = dialogs.Shown().front();
    QCOMPARE(box.kind, DialogKind::Message);
    QCOMPARE(box.title, std::string("Error!"));
    // The message gives the file name with its leading slash, but not the directory that was
    // searched.
    QCOMPARE(box.text, std::string("/Zorv.Xps is not located in your instatllation directory!"));
    QCOMPARE(box.icon, MessageIcon::Information);
    QCOMPARE(box.buttons, MessageButtons::Ok);
    QVERIFY(!fixture.chooser.isVisible());
  }

  void okAndCancelOpenNothing() {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // Either button closes the chooser, so each one gets a fresh fixture.
    for (bool ok : {true, false}) {
      ChooserFixture fixture(dir.path());
      QTest::mouseClick(ok ? fixture.chooser.okButton() : fixture.chooser.cancelButton(),
                        Qt::LeftButton);
      QVERIFY(!fixture.chooser.isVisible());
      QVERIFY(fixture.opener.opened.empty());
    }
    QVERIFY(dialogs.Shown().empty());
  }

  void restoresAndSavesItsPlacement() {
    QTemporaryDir dir;
    platform::IniFile placement(dir.filePath("Zorv.ini").toStdString());
    QVERIFY(placement.Write("Win:MainHelp", "Maximize", "No"));
    QVERIFY(placement.WriteInt("Win:MainHelp", "XPos", 120));
    QVERIFY(placement.WriteInt("Win:MainHelp", "YPos", 90));
    {
      settings::ThemeRecord theme;
      settings::SystemDefaults defaults;
      RecordingDocumentOpener opener;
      RecordingMessageSink messages;
      HelpChooser chooser(theme, defaults, dir.path().toStdString(), opener, messages);
      chooser.setPlacementFile(&placement);
      chooser.Open();
      // The stored position must be applied by Open, as the window has not been moved yet.
      QCOMPARE(chooser.pos(), QPoint(120, 90));
      chooser.move(130, 95);
      // Closing by reject must save too: the position goes from 120, 90 to 130, 95, and the file
      // is read once the chooser is gone.
      chooser.reject();
    }
    QCOMPARE(placement.ReadInt("Win:MainHelp", "XPos"), 130);
    QCOMPARE(placement.ReadInt("Win:MainHelp", "YPos"), 95);
    QVERIFY(!placement.HasKey("Win:MainHelp", "Width"));  // a fixed-size window
  }

  void openInstalledFileEdgeCases() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("Zorv.Pdf"));  // a folder of that name
    RecordingDocumentOpener opener;
    RecordingMessageSink messages;
    const std::string directory = dir.path().toStdString();

    // Something of that name exists, so there is no message, but a folder is not handed to the
    // opener either.
    OpenInstalledFile("/Zorv.Pdf", directory, opener, messages);  // exists, but no file
    OpenInstalledFile("", directory, opener, messages);           // the directory itself
    QVERIFY(opener.opened.empty());
    QVERIFY(messages.messages.empty());

    OpenInstalledFile("/Manual.Pdf", directory, opener, messages);
    // The two silent calls come first, so this single message can only be from the missing manual.
    QCOMPARE(messages.messages.size(), std::size_t{1});
    QCOMPARE(messages.messages[0].text,
             std::string("/Manual.Pdf is not located in your instatllation directory!"));
  }

  void scriptedDialogsAnswerInTurnAndFallBackToCancel() {
    ScriptedDialogs dialogs;
    dialogs.Script().AnswerNextMessage(MessageAnswer::No);
    dialogs.Script().AnswerNextColour(MakeColour(1, 2, 3));
    const Message question{"Delete", "Delete the token?||It cannot be undone.",
                           MessageIcon::Question};
    QCOMPARE(ShowMessageBox(nullptr, question, MessageButtons::YesNo), MessageAnswer::No);
    // The one scripted answer is used up by the first question. After that a yes/no box returns
    // Yes, while the colour, font and file pickers below return no value.
    QCOMPARE(ShowMessageBox(nullptr, question, MessageButtons::YesNo), MessageAnswer::Yes);
    QCOMPARE(ChooseColour(nullptr, kBlack, "Select Foreground Color"),
             std::optional<Colour>(MakeColour(1, 2, 3)));
    QCOMPARE(ChooseColour(nullptr, kBlack, "Select Background Color"), std::nullopt);
    QCOMPARE(ChooseFont(nullptr, {"Arial", 8, 400, kBlack}, "Choose list font"), std::nullopt);
    QCOMPARE(ChooseOpenFileName(nullptr, "Wallpaper", "/tmp", "Images (*.bmp)"), std::nullopt);
    // Answered or not, each dialog is recorded in the order of the calls: two messages, two
    // colours, a font and a file. Index 3 is thus the second colour and index 4 the font.
    QCOMPARE(dialogs.Shown().size(), std::size_t{6});
    QCOMPARE(dialogs.Shown()[0].text, question.text);
    QCOMPARE(dialogs.Shown()[3].title, std::string("Select Background Color"));
    QCOMPARE(dialogs.Shown()[4].kind, DialogKind::Font);
  }

  void messageBoxTextBreaksLinesAtBars() {
    // Each bar becomes one line break, so two in a row leave an empty line between the parts.
    QCOMPARE(MessageBoxText("Error loading default user settings||disk full"),
             QString("Error loading default user settings\n\ndisk full"));
    // The input is Latin-1, where the byte E9 is "é"; read as UTF-8 it would not be a valid
    // character.
    QCOMPARE(MessageBoxText("caf\xE9|au lait"), QString::fromUtf8("café\nau lait"));
  }
};

QTEST_MAIN(HelpChooserTest)
#include "HelpChooserTest.moc"
