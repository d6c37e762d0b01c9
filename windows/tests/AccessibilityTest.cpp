// What a screen reader finds in every window of the screenshot set: a name
// for each control that can take the focus and for each list, no name given
// twice in one window, and the lists' rows and headers as the models hold them.

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QMap>
#include <QTest>
#include <QWidget>

#include "windows/tests/WindowGallery.h"

using namespace zorv::windows;

namespace {

// Walks the controls and lists of a window picture and compares what Qt's accessibility layer
// reports with the widgets and models behind it. The two problem collectors share one signature, a
// window and a picture name in and a list of messages out, so NoProblemInEveryWindow can take
// either of them. An empty list means the picture passes. Both reach the accessible objects
// through the same lookup, and the test class only turns the outcome into a pass or a failure.
QAccessibleInterface* AccessibleOf(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

// A widget without an accessible interface gives an empty string, just like a blank name, so
// NameProblems reports both as unnamed. Trimming also makes "Result " and "Result" count as the
// same name.
QString NameOf(QWidget* widget) {
  QAccessibleInterface* accessible = AccessibleOf(widget);
  return accessible != nullptr ? accessible->text(QAccessible::Name).trimmed() : QString();
}

// The problems a screen reader user meets in one picture of a window.
QStringList NameProblems(QWidget& window, const char* picture) {
  QStringList problems;
  // Maps a name to the first control that had it. Later controls are reported against that owner
  // and not inserted, so three controls of one name give two messages.
  QMap<QString, QString> owners;
  for (QWidget* control : FocusableControls(window)) {
    const QString name = NameOf(control);
    const QString where =
        QStringLiteral("%1: %2").arg(QString::fromLatin1(picture), Describe(control));
    if (name.isEmpty()) {
      problems << where + QStringLiteral(" has no accessible name");
    } else if (owners.contains(name)) {
      problems << where + QStringLiteral(" is named \"%1\" like %2").arg(name, owners[name]);
    } else {
      owners.insert(name, Describe(control));
    }
  }
  return problems;
}

// A list's accessible table shows the model's rows, cells and headers.
QStringList TableProblems(QWidget& window, const char* picture) {
  QStringList problems;
  for (QAbstractItemView* list : window.findChildren<QAbstractItemView*>()) {
    // isVisibleTo asks whether the list would show if the window did, so a list on a hidden page
    // is passed over.
    if (!IsList(*list) || !list->isVisibleTo(&window) || list->model() == nullptr)
      continue;
    const QString where =
        QStringLiteral("%1: %2").arg(QString::fromLatin1(picture), Describe(list));
    QAccessibleTableInterface* table = AccessibleOf(list)->tableInterface();
    const QAbstractItemModel& model = *list->model();
    if (table == nullptr) {
      problems << where + QStringLiteral(" is no accessible table");
      continue;
    }
    if (table->rowCount() != model.rowCount() || table->columnCount() != model.columnCount()) {
      problems << where + QStringLiteral(" shows %1x%2 cells, the model has %3x%4")
                              .arg(table->rowCount())
                              .arg(table->columnCount())
                              .arg(model.rowCount())
                              .arg(model.columnCount());
      // The cell loops below need equal sizes on both sides, so a mismatch is the list's only
      // message.
      continue;
    }
    for (int column = 0; column < model.columnCount(); ++column) {
      const QString header = model.headerData(column, Qt::Horizontal).toString();
      // The header is read through the column's first cell; a column without such a cell is
      // skipped.
      QAccessibleInterface* cell = table->cellAt(0, column);
      QAccessibleTableCellInterface* cellTable =
          cell != nullptr ? cell->tableCellInterface() : nullptr;
      if (cellTable == nullptr)
        continue;
      const QList<QAccessibleInterface*> headers = cellTable->columnHeaderCells();
      const QString shownHeader =
          headers.isEmpty() ? QString() : headers.front()->text(QAccessible::Name);
      if (shownHeader != header)
        problems << where + QStringLiteral(" column %1 header \"%2\", model \"%3\"")
                                .arg(column)
                                .arg(shownHeader, header);
      for (int row = 0; row < model.rowCount(); ++row) {
        const QString text = model.index(row, column).data().toString();
        const QString said = table->cellAt(row, column)->text(QAccessible::Name);
        if (said != text)
          problems << where + QStringLiteral(" cell %1,%2 says \"%3\", model \"%4\"")
                                  .arg(row)
                                  .arg(column)
                                  .arg(said, text);
      }
    }
  }
  return problems;
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void everyControlHasItsOwnName() {
    QVERIFY2(NoProblemInEveryWindow(1, NameProblems), "see the warnings above");
  }

  void listsShowTheirModelsRowsAndHeaders() {
    QVERIFY2(NoProblemInEveryWindow(1, TableProblems), "see the warnings above");
  }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
